// The path rules on a real directory tree: drive letters through the map, both separators,
// trailing blanks and dots, names found without regard to case, and missing names kept as given.
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;

// "$T" in a case stands for the temporary directory.
std::string Expand(std::string_view text, const std::string& root) {
  std::string expanded(text);
  for (size_t at = expanded.find("$T"); at != std::string::npos; at = expanded.find("$T", at)) {
    expanded.replace(at, 2, root);
    at += root.size();
  }
  return expanded;
}

// drive_c/TARQUEL/{TARQUEL.DAT, USERS.DAT, Screen/, blt/}, drive_c/dup/ with names that differ
// only in case, and an empty drive_d/. Relative paths are taken from the tree's top.
class PathRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("drive_c/TARQUEL/TARQUEL.DAT", "config");
    tree_.Write("drive_c/TARQUEL/USERS.DAT", "users");
    fs::create_directories(tree_.At("drive_c/TARQUEL/Screen"));
    fs::create_directories(tree_.At("drive_c/TARQUEL/blt"));
    tree_.Write("drive_c/dup/users.DAT", "");
    tree_.Write("drive_c/dup/Users.dat", "");
    tree_.Write("drive_c/dup/USERS.DAT", "");
    // zday is there although stat cannot follow it; a new screen must replace it, not ZDAY.
    tree_.Write("drive_c/dup/ZDAY", "");
    fs::create_symlink("nowhere", tree_.At("drive_c/dup/zday"));
    fs::create_directories(tree_.At("drive_d"));
    rules_ = PathRules(
        DriveMap{{'C', tree_.At("drive_c")}, {'D', tree_.At("drive_d") + "/"}, {'F', ""}});
    previous_directory_ = fs::current_path();
    fs::current_path(tree_.path());
  }
  void TearDown() override { fs::current_path(previous_directory_); }

  std::string Resolved(std::string_view path) {
    std::string system_path = "unset";
    const Status status = rules_.Resolve(Expand(path, tree_.path()), system_path);
    EXPECT_TRUE(status.ok()) << path << ": " << status.ToString();
    return system_path;
  }

  test::TempDir tree_;
  PathRules rules_;
  fs::path previous_directory_;
};

struct ResolveCase {
  const char* path;
  const char* expected;
};

TEST_F(PathRulesTest, ResolvesExistingNamesOnDisk) {
  const ResolveCase cases[] = {
      {"C:\\TARQUEL\\USERS.DAT", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"c:\\tarquel\\users.dat", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"C:/Tarquel\\users.Dat", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"c:tarquel/tarquel.dat", "$T/drive_c/TARQUEL/TARQUEL.DAT"},
      {"C:\\TARQUEL\\USERS.DAT   ", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"C:\\TARQUEL. \\USERS.DAT.", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"C:\\\\TARQUEL\\.\\\\USERS.DAT\\", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"C:\\TARQUEL\\...\\ . \\USERS.DAT", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"c:\\tarquel\\SCREEN", "$T/drive_c/TARQUEL/Screen"},
      {"C:\\TARQUEL\\Screen\\..\\users.dat", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"C:\\..\\..\\tarquel\\users.dat", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"C:", "$T/drive_c"},
      {"c:\\", "$T/drive_c"},
      {"D:\\", "$T/drive_d/"},
      {"$T/DRIVE_C/tarquel/users.dat", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"$T\\drive_c\\TARQUEL\\USERS.DAT", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"/..", "/"},
      {"drive_c\\tarquel\\users.dat", "drive_c/TARQUEL/USERS.DAT"},
      {"./Drive_C//TARQUEL/Users.Dat ", "drive_c/TARQUEL/USERS.DAT"},
      {".", "."},
      {"", ""},
  };
  for (const ResolveCase& c : cases) {
    EXPECT_EQ(Resolved(c.path), Expand(c.expected, tree_.path())) << c.path;
  }
}

TEST_F(PathRulesTest, KeepsMissingNamesAsGiven) {
  const ResolveCase cases[] = {
      {"c:\\tarquel\\screen\\hello1", "$T/drive_c/TARQUEL/Screen/hello1"},
      {"c:\\tarquel\\screen\\Hello1c", "$T/drive_c/TARQUEL/Screen/Hello1c"},
      {"C:\\TARQUEL\\BLT\\BDAY  ", "$T/drive_c/TARQUEL/blt/BDAY"},
      {"C:\\TARQUEL\\BLT\\BDAY.", "$T/drive_c/TARQUEL/blt/BDAY"},
      // Below a missing directory nothing is looked up, not even names that exist elsewhere.
      {"c:\\tarquel\\New\\users.dat", "$T/drive_c/TARQUEL/New/users.dat"},
      {"c:\\tarquel\\New\\..\\users.dat", "$T/drive_c/TARQUEL/USERS.DAT"},
      {"d:\\Screen\\Hello1", "$T/drive_d/Screen/Hello1"},
      {"drive_c/..\\../Elsewhere", "../Elsewhere"},
      {"new/../../x", "../x"},
  };
  for (const ResolveCase& c : cases) {
    EXPECT_EQ(Resolved(c.path), Expand(c.expected, tree_.path())) << c.path;
  }
}

TEST_F(PathRulesTest, PrefersTheExactNameThenTheFirstInByteOrder) {
  const ResolveCase cases[] = {
      {"C:\\dup\\users.DAT", "$T/drive_c/dup/users.DAT"},
      {"C:\\dup\\Users.dat", "$T/drive_c/dup/Users.dat"},
      {"C:\\dup\\USERS.DAT", "$T/drive_c/dup/USERS.DAT"},
      {"C:\\dup\\uSeRs.dAt", "$T/drive_c/dup/USERS.DAT"},
      {"C:\\DUP\\users.dat  ", "$T/drive_c/dup/USERS.DAT"},
      {"C:\\dup\\zday", "$T/drive_c/dup/zday"},
      {"C:\\dup\\Zday", "$T/drive_c/dup/ZDAY"},
  };
  for (const ResolveCase& c : cases) {
    EXPECT_EQ(Resolved(c.path), Expand(c.expected, tree_.path())) << c.path;
  }
}

TEST_F(PathRulesTest, FailsForAnUnmappedDrive) {
  struct FailureCase {
    const char* path;
    const char* drive;
  };
  const FailureCase cases[] = {
      {"E:\\TARQUEL\\USERS.DAT   ", "E"},
      {"e:bday", "E"},
      {"f:\\tarquel\\tarquel.dat", "F"},
  };
  for (const FailureCase& c : cases) {
    std::string system_path = "unset";
    const Status status = rules_.Resolve(c.path, system_path);
    ASSERT_FALSE(status.ok()) << c.path;
    EXPECT_EQ(status.path(), c.path);
    const std::string drive = c.drive;
    EXPECT_EQ(status.reason(), "drive " + drive + ": is not mapped in the [Drives] section");
  }
}

TEST_F(PathRulesTest, SaysWhenTheDriveMapIsWhyAPathCannotBeReached) {
  PathRules rules(DriveMap{{'C', tree_.At("drive_c")}, {'G', tree_.At("gone")}});
  const struct {
    const char* path;
    std::string fault;
  } cases[] = {
      {"C:\\TARQUEL\\NOTHERE.DAT", ""},
      {"relative\\file", ""},
      {"g:\\bday", "G: is " + tree_.At("gone") + ", which does not exist"},
      {"e:\\bday", "drive E: is not mapped in the [Drives] section"},
  };
  for (const auto& c : cases) EXPECT_EQ(rules.DriveMapFault(c.path), c.fault) << c.path;
  PathRules file_as_drive(DriveMap{{'C', tree_.At("drive_c/TARQUEL/USERS.DAT")}});
  EXPECT_EQ(file_as_drive.DriveMapFault("C:\\X"),
            "C: is " + tree_.At("drive_c/TARQUEL/USERS.DAT") + ", which is not a folder");
}

// "~" is the account's home, a relative folder the settings file's folder's, whatever the
// working directory.
TEST(MappedFolderTest, TakesHomeAndRelativeFoldersFromTheirPlace) {
  const std::string home = HomeFolder();
  ASSERT_FALSE(home.empty());
  const struct {
    const char* entry;
    std::string folder;
  } cases[] = {
      {"/srv/dos/drive_c", "/srv/dos/drive_c"},
      {"  ~/.dosemu/drive_c ", home + "/.dosemu/drive_c"},
      {"~", home},
      {"drive_c", "/etc/bbs/drive_c"},
      {"../dos/c", "/etc/bbs/../dos/c"},
      {"~other/c", "/etc/bbs/~other/c"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MappedFolder(c.entry, "/etc/bbs"), c.folder) << c.entry;
}

TEST_F(PathRulesTest, RefusesAPathWithANulByte) {
  using namespace std::string_literals;
  const std::string path = "C:\\TARQUEL\\USERS.DAT\0.bak"s;
  std::string system_path;
  const Status status = rules_.Resolve(path, system_path);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.path(), path);
}

TEST_F(PathRulesTest, WithoutDrivesOnlyDriveLettersFail) {
  const PathRules no_drives;
  std::string system_path;
  EXPECT_FALSE(no_drives.Resolve("c:\\tarquel\\tarquel.dat", system_path).ok());
  ASSERT_TRUE(no_drives.Resolve("DRIVE_C/TARQUEL/users.dat", system_path).ok());
  EXPECT_EQ(system_path, "drive_c/TARQUEL/USERS.DAT");
}

// A folder found under another case stays the one found for the later paths of the same rules,
// even once a folder of the very name written appears beside it.
TEST_F(PathRulesTest, WhatWasFoundOfAFolderHoldsForLaterPaths) {
  EXPECT_EQ(Resolved("c:\\tarquel\\users.dat"), tree_.At("drive_c/TARQUEL/USERS.DAT"));
  tree_.Write("drive_c/tarquel/users.dat", "another");
  EXPECT_EQ(Resolved("c:\\tarquel\\users.dat"), tree_.At("drive_c/TARQUEL/USERS.DAT"));
  EXPECT_EQ(Resolved("c:\\tarquel\\tarquel.dat"), tree_.At("drive_c/TARQUEL/TARQUEL.DAT"));
}

// Names that exist as written are taken without listing their directory: a directory that can
// be searched but not listed still resolves them, and nothing else in it.
TEST_F(PathRulesTest, FindsExactNamesWithoutListing) {
  if (geteuid() == 0) GTEST_SKIP() << "root lists every directory";
  ASSERT_EQ(chmod(tree_.At("drive_c/TARQUEL").c_str(), 0311), 0);
  EXPECT_EQ(Resolved("C:\\TARQUEL\\USERS.DAT"), tree_.At("drive_c/TARQUEL/USERS.DAT"));
  EXPECT_EQ(Resolved("C:\\TARQUEL\\users.dat"), tree_.At("drive_c/TARQUEL/users.dat"));
}

TEST(JoinPathTest, DoesNotDoubleTheRootSeparator) {
  EXPECT_EQ(JoinPath("/", "velomir.INI"), "/velomir.INI");
  EXPECT_EQ(JoinPath("/opt/bbs", "velomir.INI"), "/opt/bbs/velomir.INI");
}

}  // namespace
}  // namespace velomire
