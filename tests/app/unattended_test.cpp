// The unattended run end to end: the real program, installed in a temporary directory with its
// settings file beside it, run with "/W" at a fixed date against BBS files made for the test.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/support/june_1996_week.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::RunOptions;
using test::TempDir;

// A BBS with the board, sysop and three users of the June 1996 week, and a program whose
// settings point at it with plain paths of this system.
class UnattendedRun : public ::testing::Test {
 public:
  void SetUp() override {
    program_ = test::InstallProgram(dir_, "bin/velomire");
    dir_.Write("bbs/users.dat", test::June1996WeekUsers());
    WriteConfiguration(dir_.At("bbs/users.dat"));
    dir_.Write("screens/hello/.keep", "");
    dir_.Write("screens/blt/.keep", "");
    WriteSettings("-1", "-1");
  }

  void WriteConfiguration(const std::string& user_file) {
    dir_.Write("bbs/tarquel.dat",
               fixture::BbsConfiguration("Example Board   ", "Pat", "Doe", user_file));
  }

  void WriteSettings(const std::string& hello, const std::string& bulletin,
                     const std::string& hello_screen = "",
                     const std::string& bulletin_screen = "") {
    settings_ = "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + dir_.At("bbs/tarquel.dat") +
                "\r\n[Files Setup]\r\nHello=" + hello +
                "\r\nHelloScreen=" + (hello_screen.empty() ? HelloPath() : hello_screen) +
                "\r\nBulletin=" + bulletin + "\r\nBulletinScreen=" +
                (bulletin_screen.empty() ? BulletinPath() : bulletin_screen) + "\r\n";
    dir_.Write("bin/velomir.INI", settings_);
  }

  std::string HelloPath() const { return dir_.At("screens/hello/hello1"); }
  std::string BulletinPath() const { return dir_.At("screens/blt/bday"); }

  test::RunResult RunAt(const std::string& date, long file_size_limit = -1) {
    RunOptions options;
    options.date = date;
    options.file_size_limit = file_size_limit;
    return test::Run(program_, {"/W"}, options);
  }

  // Puts old screens in place, so that a failed run can be seen to have kept them.
  void WriteOldScreens() {
    for (const std::string& path :
         {HelloPath(), HelloPath() + "c", BulletinPath(), BulletinPath() + "c"}) {
      test::WriteFile(path, "old screen " + path + "\r\n");
    }
  }

  void ExpectOldScreensKept() {
    for (const std::string& path :
         {HelloPath(), HelloPath() + "c", BulletinPath(), BulletinPath() + "c"}) {
      EXPECT_EQ(test::ReadFile(path), "old screen " + path + "\r\n") << path;
    }
    EXPECT_EQ(dir_.List("screens/hello"), (std::vector<std::string>{".keep", "hello1", "hello1c"}));
    EXPECT_EQ(dir_.List("screens/blt"), (std::vector<std::string>{".keep", "bday", "bdayc"}));
  }

  TempDir dir_;
  std::string program_;
  std::string settings_;
};

TEST_F(UnattendedRun, WritesTheJune1996WeekByteForByte) {
  const test::RunResult result = RunAt("1996-06-10");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(test::Visible(test::ReadFile(HelloPath())), test::Visible(test::kJune1996WeekPlain));
  EXPECT_EQ(test::Visible(test::ReadFile(HelloPath() + "c")),
            test::Visible(test::kJune1996WeekColour));
  EXPECT_EQ(test::ReadFile(BulletinPath()), test::kJune1996WeekPlain);
  EXPECT_EQ(test::ReadFile(BulletinPath() + "c"), test::kJune1996WeekColour);
  // The unattended run never writes the settings file.
  EXPECT_EQ(dir_.Read("bin/velomir.INI"), settings_);
}

TEST_F(UnattendedRun, AWeekWithoutBirthdaysSaysSo) {
  const test::RunResult result = RunAt("1996-07-01");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string expected = test::kNoBirthdaysPlain;
  expected.replace(expected.find("Jun-10-96"), 9, "Jul-01-96");
  EXPECT_EQ(test::ReadFile(HelloPath()), expected);
  std::string colour = test::kNoBirthdaysColour;
  colour.replace(colour.find("Jun-10-96"), 9, "Jul-01-96");
  EXPECT_EQ(test::Visible(test::ReadFile(BulletinPath() + "c")), test::Visible(colour));
}

TEST_F(UnattendedRun, AMissingUserFileMeansNoBirthdays) {
  WriteConfiguration(dir_.At("bbs/nobody.dat"));
  const test::RunResult result = RunAt("1996-06-10");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(test::ReadFile(HelloPath()), test::kNoBirthdaysPlain);
}

TEST_F(UnattendedRun, TheSwitchCountsAnywhereInAnyCase) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"/w"}, {"/Wait"}, {"c:/work"}, {"x", "/W", "y"}}) {
    std::remove(HelloPath().c_str());
    RunOptions options;
    options.date = "1996-06-10";
    const test::RunResult result = test::Run(program_, arguments, options);
    EXPECT_EQ(result.exit_code, 0) << arguments[0] << ": " << result.err;
    EXPECT_TRUE(dir_.Exists("screens/hello/hello1")) << arguments[0];
  }
}

TEST_F(UnattendedRun, OnlyTheEnabledScreensAreWritten) {
  WriteOldScreens();
  WriteSettings(" 0", "-1");
  ASSERT_EQ(RunAt("1996-06-10").exit_code, 0);
  EXPECT_EQ(test::ReadFile(HelloPath()), "old screen " + HelloPath() + "\r\n");
  EXPECT_EQ(test::ReadFile(BulletinPath()), test::kJune1996WeekPlain);

  WriteOldScreens();
  WriteSettings(" 0", "0");
  ASSERT_EQ(RunAt("1996-06-10").exit_code, 0);
  ExpectOldScreensKept();
}

TEST_F(UnattendedRun, WithoutSettingsItReadsTheDefaultConfigurationAndCreatesNoSettings) {
  std::remove(dir_.At("bin/velomir.INI").c_str());
  const test::RunResult result = RunAt("1996-06-10");
  // Drive C: is not mapped here, so the default configuration cannot be opened.
  test::ExpectOneErrorLine(result, "c:\\tarquel\\tarquel.dat");
  EXPECT_FALSE(dir_.Exists("bin/velomir.INI"));
}

// Each fault fails the run with one line on standard error and leaves every screen, and every
// file of the BBS, as it was.
struct FaultCase {
  const char* name;
  void (*arrange)(UnattendedRun& run);
  const char* named_in_message;  // relative to the temporary directory
  const char* reason;
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class UnattendedFault : public UnattendedRun, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UnattendedFault, ReplacesNothingAndSaysWhy) {
  WriteOldScreens();
  GetParam().arrange(*this);
  const auto read = [&](const char* file) { return dir_.Exists(file) ? dir_.Read(file) : ""; };
  const std::string users = read("bbs/users.dat");
  const std::string configuration = read("bbs/tarquel.dat");
  const std::string settings = read("bin/velomir.INI");
  const test::RunResult result = RunAt("1996-06-10");
  test::ExpectOneErrorLine(result, dir_.At(GetParam().named_in_message) + ": " + GetParam().reason);
  ExpectOldScreensKept();
  EXPECT_EQ(read("bbs/users.dat"), users);
  EXPECT_EQ(read("bbs/tarquel.dat"), configuration);
  EXPECT_EQ(read("bin/velomir.INI"), settings);
}

// The HELLO screen (its colour file the usual one) on `path`.
void HelloOn(UnattendedRun& run, const std::string& path) {
  run.WriteSettings("-1", "-1", path, run.BulletinPath());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnattendedFault,
    ::testing::Values(
        FaultCase{"ConfigurationMissing",
                  [](UnattendedRun& run) { std::remove(run.dir_.At("bbs/tarquel.dat").c_str()); },
                  "bbs/tarquel.dat", "No such file or directory"},
        FaultCase{"ConfigurationIsADirectory",
                  [](UnattendedRun& run) {
                    std::remove(run.dir_.At("bbs/tarquel.dat").c_str());
                    run.dir_.Write("bbs/tarquel.dat/inside", "");
                  },
                  "bbs/tarquel.dat", ""},
        FaultCase{"UserFileIsADirectory",
                  [](UnattendedRun& run) {
                    run.dir_.Write("bbs/userdir/inside", "");
                    run.WriteConfiguration(run.dir_.At("bbs/userdir"));
                  },
                  "bbs/userdir", ""},
        FaultCase{"BulletinDirectoryMissing",
                  [](UnattendedRun& run) {
                    run.WriteSettings("-1", "-1", run.HelloPath(),
                                      run.dir_.At("screens/gone/bday"));
                  },
                  "screens/gone/bday", "the folder "},
        FaultCase{"BothScreensOnOnePath",
                  [](UnattendedRun& run) {
                    run.WriteSettings("-1", "-1", run.HelloPath(), run.HelloPath());
                  },
                  "screens/hello/hello1", "the same file as "},
        FaultCase{"TheBulletinIsTheHelloColourFile",
                  [](UnattendedRun& run) {
                    run.WriteSettings("-1", "-1", run.HelloPath(), run.HelloPath() + "c");
                  },
                  "screens/hello/hello1c", "the same file as "},
        FaultCase{"TwoNamesInOtherCaseOfOneNewFile",
                  [](UnattendedRun& run) {
                    run.WriteSettings("-1", "-1", run.dir_.At("screens/blt/x"),
                                      run.dir_.At("screens/blt/X"));
                  },
                  "screens/blt/X", "the same file as "},
        FaultCase{"TheUserFile",
                  [](UnattendedRun& run) { HelloOn(run, run.dir_.At("bbs/users.dat")); },
                  "bbs/users.dat", "this is the BBS's user file, which is never replaced"},
        FaultCase{"TheConfigurationThroughALink",
                  [](UnattendedRun& run) {
                    run.dir_.Write("screens/other/.keep", "");
                    std::filesystem::create_symlink(run.dir_.At("bbs/tarquel.dat"),
                                                    run.dir_.At("screens/other/link"));
                    HelloOn(run, run.dir_.At("screens/other/link"));
                  },
                  "screens/other/link", "this is the BBS configuration, which is never replaced"},
        FaultCase{"TheSettingsFileInAnotherCase",
                  [](UnattendedRun& run) { HelloOn(run, run.dir_.At("bin/VELOMIR.ini")); },
                  "bin/VELOMIR.ini", "this is the settings file, which is never replaced"},
        FaultCase{"AFifo",
                  [](UnattendedRun& run) {
                    run.dir_.Write("screens/other/.keep", "");
                    mkfifo(run.dir_.At("screens/other/fifo").c_str(), 0600);
                    HelloOn(run, run.dir_.At("screens/other/fifo"));
                  },
                  "screens/other/fifo", "not a regular file"},
        FaultCase{"AReadOnlyColourFile",
                  [](UnattendedRun& run) { chmod((run.BulletinPath() + "c").c_str(), 0444); },
                  "screens/blt/bdayc", "the file is read-only"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// As root, a screen path naming /dev/null would have replaced the device with a file.
TEST_F(UnattendedRun, ADeviceNodeStaysADevice) {
  const std::string null = dir_.At("screens/hello/null");
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  WriteSettings("-1", " 0", null);
  const test::RunResult result = RunAt("1996-06-10");
  EXPECT_EQ(result.err, "velomire: " + null + ": not a regular file (HelloScreen in " +
                            dir_.At("bin/velomir.INI") + ")\n");
  EXPECT_TRUE(std::filesystem::is_character_file(null));
}

// A control byte of a damaged configuration's path must not reach the terminal as it is.
TEST_F(UnattendedRun, TheErrorLineShowsControlBytesEscaped) {
  WriteSettings("-1", "-1");
  std::string settings = dir_.Read("bin/velomir.INI");
  settings.replace(settings.find("tarquel.dat"), 11, "\x1b[2J\x07tarquel.dat");
  dir_.Write("bin/velomir.INI", settings);
  const test::RunResult result = RunAt("1996-06-10");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "velomire: " + dir_.At("bbs/") +
                            "\\x1B[2J\\x07tarquel.dat: No such file or directory (DatFile in " +
                            dir_.At("bin/velomir.INI") + ")\n");
}

// A plain "ulimit -f", whose SIGXFSZ would end the run without a word. (Run on the real date:
// libfaketime makes a semaphore file at start, which the limit would stop.)
TEST_F(UnattendedRun, AFileSizeLimitGivesTheLineAndReplacesNothing) {
  WriteOldScreens();
  const test::RunResult result =
      test::Run("/bin/sh", {"-c", "ulimit -f 0; exec \"$0\" /W", program_});
  test::ExpectOneErrorLine(result, "File too large");
  ExpectOldScreensKept();
}

TEST_F(UnattendedRun, TheReplacedScreensKeepTheirOwnerAndMode) {
  WriteOldScreens();
  // One thread: getpwnam's shared result is safe here.
  // cppcheck-suppress getpwnamCalled
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  ASSERT_EQ(chown(HelloPath().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(HelloPath().c_str(), 0600), 0);
  ASSERT_EQ(RunAt("1996-06-10").exit_code, 0);
  struct stat info {};
  ASSERT_EQ(stat(HelloPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, nobody->pw_uid);
  EXPECT_EQ(info.st_gid, nobody->pw_gid);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(test::ReadFile(HelloPath()), test::kJune1996WeekPlain);
}

// The program finds its window library by full path, so it needs no run path; an empty entry in
// one would be read as the current directory.
TEST(UnattendedProgram, HasNoRunPath) {
  const test::RunResult result = test::Run("/usr/bin/readelf", {"-d", VELOMIRE_EXECUTABLE});
  if (result.exit_code != 0) GTEST_SKIP() << "no readelf";
  EXPECT_NE(result.out.find("(NEEDED)"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("path:"), std::string::npos) << result.out;
}

TEST_F(UnattendedRun, AFullDiskReplacesNothing) {
  WriteOldScreens();
  // Room for the header lines but not for the whole screen.
  const test::RunResult result = RunAt("1996-06-10", 100);
  test::ExpectOneErrorLine(result, "File too large");
  ExpectOldScreensKept();
}

}  // namespace
}  // namespace velomire
