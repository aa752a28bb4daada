// Whose power a run as root holds. The board's account (here the second account) owns and
// writes the BBS's tree; root starts "/W". Where the settings are that account's, the run is that
// account's and the kernel refuses it root's files; where they are root's, the run keeps to
// ground no other account can change. Root's files and folders stay as they were in every case.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/reliability/reliability_support.h"

namespace velomire::test {
namespace {

namespace fs = std::filesystem;

constexpr char kDate[] = "2026-12-20";
constexpr char kSecret[] = "root:$y$j9T$secret-hash:19000:0:99999:7:::\r\n";

std::string SettingsFor(const std::string& dat_file, const std::string& hello,
                        const std::string& bulletin) {
  return "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + dat_file +
         "\r\n[Files Setup]\r\nHello=-1\r\nHelloScreen=" + hello +
         "\r\nBulletin=-1\r\nBulletinScreen=" + bulletin + "\r\n";
}

uid_t OwnerOf(const std::string& path) {
  struct stat data {};
  return lstat(path.c_str(), &data) == 0 ? data.st_uid : static_cast<uid_t>(-1);
}

// A BBS tree `home` of the second account (configuration, user file, screens) beside a folder
// `root-only` (0700) holding root's 0600 `victim`.
class RootPower : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!FindSecondAccount(other_, why)) GTEST_SKIP() << why;
    ASSERT_EQ(chmod(dir().path().c_str(), 0755), 0);
    const std::string victim = dir().Write("root-only/victim", kSecret);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir().At("root-only").c_str(), 0700), 0);
    fs::create_directories(dir().At("home/screens"));
    dir().Write("home/tarquel.dat",
                fixture::BbsConfiguration("Their Board", "Pat", "Doe", dir().At("home/users.dat")));
    dir().Write("home/users.dat", UsersBornOn(1, 3, "12-21-70"));
    GiveToOther("home");
  }

  const TempDir& dir() const { return bbs_.dir(); }

  // `relative` and everything under it becomes the second account's.
  void GiveToOther(const std::string& relative) const {
    ASSERT_EQ(chown(dir().At(relative).c_str(), other_.uid, other_.gid), 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir().At(relative))) {
      ASSERT_EQ(lchown(entry.path().c_str(), other_.uid, other_.gid), 0);
    }
  }

  // Settings of the second account in its tree; the screens where `hello` and `bulletin` say.
  std::string WriteTheirSettings(const std::string& hello, const std::string& bulletin) const {
    std::string path =
        dir().Write("home/velomir.INI", SettingsFor(dir().At("home/tarquel.dat"), hello, bulletin));
    EXPECT_EQ(lchown(path.c_str(), other_.uid, other_.gid), 0);
    return path;
  }

  RunResult RunWith(const std::vector<std::string>& arguments) const {
    RunOptions options;
    options.date = kDate;
    return test::Run(bbs_.program(), arguments, options);
  }

  void ExpectRootsFilesUntouched() const {
    EXPECT_EQ(dir().List("root-only"), std::vector<std::string>{"victim"});
    EXPECT_EQ(dir().Read("root-only/victim"), kSecret);
  }

  InstalledBbs bbs_;
  Account other_;
};

TEST_F(RootPower, WithAnotherAccountsSettingsTheRunIsThatAccounts) {
  const std::string settings =
      WriteTheirSettings(dir().At("home/screens/hello1"), dir().At("home/screens/bday"));

  const RunResult run = RunWith({"--settings", settings, "/W"});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  for (const char* name : {"hello1", "hello1c", "bday", "bdayc"}) {
    EXPECT_EQ(OwnerOf(dir().At("home/screens/") + name), other_.uid) << name;
  }
  EXPECT_NE(dir().Read("home/screens/hello1").find("USER 1"), std::string::npos);
}

// The settings file is read with its owner's permissions, not root's: one its owner may not
// read fails the run.
TEST_F(RootPower, TheSettingsFileIsReadWithItsOwnersPermissions) {
  const std::string settings =
      WriteTheirSettings(dir().At("home/screens/hello1"), dir().At("home/screens/bday"));
  ASSERT_EQ(chmod(settings.c_str(), 0200), 0);

  const RunResult run = RunWith({"--settings", settings, "/W"});

  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find(settings + ": Permission denied"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir().At("home/screens/hello1")));
}

// --map makes the settings file where none is yet: in the second account's folder, as that
// account, so that the file is its own.
TEST_F(RootPower, AMapIntoAnotherAccountsFolderMakesThatAccountsFile) {
  const std::string settings = dir().At("home/new.INI");

  const RunResult run = RunWith({"--settings", settings, "--map", "C=" + dir().At("home")});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(OwnerOf(settings), other_.uid);
}

// The run's "~" is that account's home too, not root's.
TEST_F(RootPower, TheRunsHomeIsThatAccounts) {
  // cppcheck-suppress getpwnamCalled
  const passwd* account = getpwnam(kSecondAccount);
  ASSERT_NE(account, nullptr);
  const std::string settings =
      WriteTheirSettings(dir().At("home/screens/hello1"), dir().At("home/screens/bday"));

  const RunResult run = RunWith({"--settings", settings, "--map", "C=~/velomire-no-such-drive"});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find(std::string("C: is ") + account->pw_dir + "/velomire-no-such-drive"),
            std::string::npos)
      << run.err;
}

// The settings of the second account steer the run at root's folder: beside a copy of the
// program in a sticky folder every account shares, or named with --settings.
TEST_F(RootPower, AnotherAccountsSettingsCannotSteerTheRunIntoRootsFolder) {
  const std::string settings =
      WriteTheirSettings(dir().At("root-only/hello1"), dir().At("home/screens/bday"));
  fs::create_directories(dir().At("shared"));
  ASSERT_EQ(chmod(dir().At("shared").c_str(), 01777), 0);
  const std::string shared_program = InstallProgram(dir(), "shared/velomire");
  fs::copy_file(settings, dir().At("shared/velomir.INI"));
  ASSERT_EQ(lchown(dir().At("shared/velomir.INI").c_str(), other_.uid, other_.gid), 0);

  struct Form {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
  };
  const Form forms[] = {
      {"named with --settings", bbs_.program(), {"--settings", settings, "/W"}},
      {"beside the program in a sticky folder", shared_program, {"/W"}},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    RunOptions options;
    options.date = kDate;
    const RunResult run = test::Run(form.program, form.arguments, options);
    ExpectOneErrorLine(run, dir().At("root-only/hello1") + ": Permission denied");
    ExpectRootsFilesUntouched();
  }
}

TEST_F(RootPower, SettingsThatAThirdAccountCanChangeAreRefusedToRoot) {
  struct Case {
    const char* name;
    const char* changeable;  // made writable by its group and every account
    const char* because;     // of the line, after the settings file's path
  };
  const Case cases[] = {
      {"the settings file", "home/velomir.INI", "every account can change "},
      {"the folder of the settings file", "home", "every account can change "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string settings =
        WriteTheirSettings(dir().At("home/screens/hello1"), dir().At("home/screens/bday"));
    ASSERT_EQ(chmod(dir().At(c.changeable).c_str(), 0777), 0);

    const RunResult run = RunWith({"--settings", settings, "/W"});

    ExpectOneErrorLine(run, settings +
                                ": a run as root uses no settings file that an account other "
                                "than its owner and root can change, and " +
                                c.because + dir().At(c.changeable) + ": ");
    EXPECT_FALSE(dir().Exists("home/screens/hello1"));
    ASSERT_EQ(chmod(dir().At(c.changeable).c_str(), 0755), 0);
  }
}

// A link to the second account's settings, laid by yet another account (the user nobody) in a
// sticky folder every account shares: the settings are no longer the owner's alone.
TEST_F(RootPower, SettingsReachedThroughAThirdAccountsLinkAreRefusedToRoot) {
  // cppcheck-suppress getpwnamCalled
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "needs the user nobody, as a third account";
  const std::string settings =
      WriteTheirSettings(dir().At("home/screens/hello1"), dir().At("home/screens/bday"));
  fs::create_directories(dir().At("shared"));
  ASSERT_EQ(chmod(dir().At("shared").c_str(), 01777), 0);
  const std::string link = dir().At("shared/velomir.INI");
  ASSERT_EQ(symlink(settings.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

  const RunResult run = RunWith({"--settings", link, "/W"});

  ExpectOneErrorLine(run, link +
                              ": a run as root uses no settings file that an account other than "
                              "its owner and root can change, and " +
                              link + " is a link made by " + nobody->pw_name);
  EXPECT_FALSE(dir().Exists("home/screens/hello1"));
}

// The board's files read by the run: through a link of the board's account, or named on line 20
// of its configuration, a root-only file gives nothing away.
TEST_F(RootPower, TheBoardsFilesLeadToNoRootOnlyFile) {
  const std::string users = dir().Write("root-users/users.dat", UsersBornOn(1, 2, "12-22-70"));
  ASSERT_EQ(chmod(users.c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir().At("root-users").c_str(), 0700), 0);
  struct Case {
    const char* name;
    bool their_settings;
    bool dat_file_link;  // else line 20 names root's user file
    std::string says;
  };
  const Case cases[] = {
      {"their configuration a link to a root-only file", true, true,
       dir().At("home/tarquel.dat") + ": Permission denied"},
      {"their line 20 naming a root-only user file", true, false,
       dir().At("root-users/users.dat") + ": Permission denied"},
      {"root's settings, their configuration a link", false, true,
       dir().At("home/tarquel.dat") + " is a link made by " + kSecondAccount +
           "; a run as root does not follow it"},
      {"root's settings, their configuration in their folder", false, false,
       dir().At("home/tarquel.dat") +
           ": a run as root uses only folders that no other account "
           "can change, and " +
           dir().At("home") + " belongs to " + kSecondAccount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dat_file = dir().At("home/tarquel.dat");
    fs::remove(dat_file);
    ASSERT_EQ(AsAccount(other_,
                        [&] {
                          if (c.dat_file_link) {
                            return symlink(dir().At("root-only/victim").c_str(), dat_file.c_str());
                          }
                          WriteFile(dat_file,
                                    fixture::BbsConfiguration("Their Board", "Pat", "Doe", users));
                          return 0;
                        }),
              0);
    const std::string settings =
        c.their_settings
            ? WriteTheirSettings(dir().At("home/screens/hello1"), dir().At("home/screens/bday"))
            : dir().Write("bin/velomir.INI", SettingsFor(dat_file, dir().At("home/screens/hello1"),
                                                         dir().At("home/screens/bday")));

    for (const char* action : {"/W", "--preview"}) {
      const RunResult run = RunWith({"--settings", settings, action});
      ExpectOneErrorLine(run, c.says);
      EXPECT_EQ(run.out.find("USER"), std::string::npos) << action;
      EXPECT_EQ(run.out.find("secret"), std::string::npos) << action;
    }
    for (const char* name : {"hello1", "hello1c", "bday", "bdayc"}) {
      EXPECT_FALSE(dir().Exists(std::string("home/screens/") + name)) << name;
    }
    ExpectRootsFilesUntouched();
  }
}

// Root's settings, the screens' folder in the board account's tree, where that account puts
// root's own things in the screens' place: a root-only folder of its tree, moved there, or a
// hard link to a link of root's that leads to a root-only folder (which it may make where
// fs.protected_hardlinks is 0; made here by root for it).
TEST_F(RootPower, RootsOwnThingsInTheScreensPlaceGetNoScreen) {
  ASSERT_EQ(symlink(dir().At("root-only").c_str(), dir().At("roots-link").c_str()), 0);
  fs::create_directories(dir().At("home/private"));
  ASSERT_EQ(chmod(dir().At("home/private").c_str(), 0700), 0);
  const std::string screens = dir().At("home/screens");
  bbs_.WriteSettings(SettingsFor(bbs_.ConfigurationPath(), screens + "/hello1", screens + "/bday"));
  ASSERT_EQ(AsAccount(other_, [&] { return rename(screens.c_str(), (screens + ".old").c_str()); }),
            0);
  struct Case {
    const char* name;
    std::function<int()> put_in_place;
  };
  const Case cases[] = {
      {"a root-only folder moved there",
       [&] {
         return AsAccount(
             other_, [&] { return rename(dir().At("home/private").c_str(), screens.c_str()); });
       }},
      {"a hard link to root's link",
       [&] {
         return linkat(AT_FDCWD, dir().At("roots-link").c_str(), AT_FDCWD, screens.c_str(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.put_in_place(), 0);

    const RunResult run = RunWith({"/W"});

    ExpectOneErrorLine(run, screens +
                                "/hello1: a run as root uses only folders that no other "
                                "account can change, and " +
                                dir().At("home") + " belongs to " + kSecondAccount);
    ExpectRootsFilesUntouched();
    EXPECT_TRUE(fs::is_symlink(screens) || dir().List("home/screens").empty());
    fs::rename(screens, screens + "." + std::to_string(&c - cases));
  }
}

// The second account swaps a link of root's, which leads to the screens, for one of its own that
// leads to a root-only folder, again and again while root's runs walk the path. Every run is
// refused, whichever link it meets: none writes into root's folder.
TEST_F(RootPower, ALinkSwappedDuringTheWalkNeverLeadsARootRun) {
  constexpr int kRuns = 2000;
  fs::create_directories(dir().At("screens"));
  const std::string tree = dir().At("home");
  ASSERT_EQ(symlink(dir().At("screens").c_str(), (tree + "/screens-link").c_str()), 0);
  ASSERT_EQ(
      AsAccount(other_,
                [&] { return symlink(dir().At("root-only").c_str(), (tree + "/swap").c_str()); }),
      0);
  bbs_.WriteSettings(SettingsFor(bbs_.ConfigurationPath(), tree + "/screens-link/hello1",
                                 tree + "/screens-link/bday"));
  const pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(other_.gid) != 0 || setuid(other_.uid) != 0) _exit(99);
    const int folder = open(tree.c_str(), O_PATH | O_DIRECTORY);
    for (;;) renameat2(folder, "screens-link", folder, "swap", RENAME_EXCHANGE);
  }

  int succeeded = 0, refused_otherwise = 0;
  for (int n = 0; n < kRuns; ++n) {
    const RunResult run = test::Run(bbs_.program(), {"/W"});
    if (run.exit_code == 0) ++succeeded;
    if (run.err.find(kSecondAccount) == std::string::npos) {
      ++refused_otherwise;
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);

  EXPECT_EQ(succeeded, 0);
  EXPECT_EQ(refused_otherwise, 0);
  ExpectRootsFilesUntouched();
  EXPECT_TRUE(dir().List("screens").empty());
}

// ntfs-3g's default mount shows every file as root's with mode 0777, whoever made it: no ground
// for a run as root. The second account lays a link to root's file for a screen, and swaps the
// bulletin's folder for a link to root's folder.
class RootPowerOnNtfs : public RootPower {
 protected:
  void SetUp() override {
    RootPower::SetUp();
    if (IsSkipped()) return;
    mount_ = dir().At("ntfs");
    fs::create_directories(mount_);
    const std::string why = test::MountNtfsImage(dir().Write("ntfs.img", ""), mount_);
    if (!why.empty()) GTEST_SKIP() << why;
    mounted_ = true;
    fs::create_directories(mount_ + "/SCREEN");
    fs::create_directories(mount_ + "/BLT");
  }
  void TearDown() override {
    if (mounted_) (void)test::Run("umount", {mount_});
  }

  std::string mount_;
  bool mounted_ = false;
};

TEST_F(RootPowerOnNtfs, LinksOfAnotherAccountThereLeadARootRunNowhere) {
  struct Case {
    const char* name;
    const char* link;     // under the mount, laid by the second account
    const char* to;       // under the test's folder
    const char* refused;  // the screen the run names
  };
  const Case cases[] = {
      {"a screen a link to root's file", "SCREEN/HELLO1c", "root-only/victim", "SCREEN/HELLO1"},
      {"the bulletin's folder a link to root's folder", "BLT", "root-only", "SCREEN/HELLO1"},
  };
  bbs_.WriteSettings(
      SettingsFor(bbs_.ConfigurationPath(), mount_ + "/SCREEN/HELLO1", mount_ + "/BLT/BDAY"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string link = mount_ + "/" + c.link;
    const std::string to = dir().At(c.to);
    ASSERT_EQ(AsAccount(other_,
                        [&] {
                          std::error_code error;
                          fs::rename(link, link + ".old", error);
                          return symlink(to.c_str(), link.c_str());
                        }),
              0);
    ASSERT_EQ(OwnerOf(link), 0u) << "ntfs-3g shows every file as root's";

    const RunResult run = RunWith({"/W"});

    ExpectOneErrorLine(run, mount_ + "/" + c.refused +
                                ": a run as root uses only folders that no other account can "
                                "change, and every account can change " +
                                mount_);
    ExpectRootsFilesUntouched();
    fs::remove(link);
    std::error_code error;
    fs::rename(link + ".old", link, error);
  }
}

}  // namespace
}  // namespace velomire::test
