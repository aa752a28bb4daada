// The unattended run as root into screen directories that a second account may write, or a tree
// that account owns: whatever links it lays, the run writes nothing but the screens where they
// belong. Each case ends in exit 1 and one line naming the link; the file the link points to and
// its directory stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace velomire::test {
namespace {

namespace fs = std::filesystem;

constexpr char kDate[] = "2026-12-20";
constexpr char kSecret[] = "secret\n";

struct Case {
  const char* name;
  mode_t screen_directory_mode;
  bool screens_in_place;
  // What the second account does in the BBS's tree, as paths relative to it: a link `link` to
  // `pointing_to` (relative to the test's directory), after moving `link` aside when it exists.
  const char* link;
  const char* pointing_to;
  bool their_tree;  // the tree the screens are in belongs to the second account
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Screens in tree/screens.
const Case kCases[] = {
    {"NewScreenInAStickyDirectory", 01777, false, "tree/screens/hello1", "root-only/victim", false},
    {"ScreenSwappedInAWorldWritableDirectory", 0777, true, "tree/screens/hello1",
     "root-only/victim", false},
    {"ScreenDirectorySwappedInTheirTree", 0755, true, "tree/screens", "root-only", true},
};

class HostileGround : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string why;
    if (!FindSecondAccount(other_, why)) GTEST_SKIP() << why;
  }

  std::string Settings() const {
    return "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + bbs_.ConfigurationPath() +
           "\r\n[Files Setup]\r\nHello=-1\r\nHelloScreen=" + bbs_.dir().At("tree/screens/hello1") +
           "\r\nBulletin=-1\r\nBulletinScreen=" + bbs_.dir().At("tree/screens/bday") + "\r\n";
  }

  InstalledBbs bbs_;
  Account other_;
};

TEST_P(HostileGround, ARootRunFollowsNoLinkOfAnotherAccount) {
  const Case& c = GetParam();
  const TempDir& dir = bbs_.dir();
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string victim = dir.Write("root-only/victim", kSecret);
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir.At("root-only").c_str(), 0700), 0);
  fs::create_directories(dir.At("tree/screens"));
  if (c.screens_in_place) {
    for (const char* name : {"hello1", "hello1c", "bday", "bdayc"}) {
      dir.Write(std::string("tree/screens/") + name, "old");
    }
  }
  ASSERT_EQ(chmod(dir.At("tree/screens").c_str(), c.screen_directory_mode), 0);
  if (c.their_tree) {
    ASSERT_EQ(chown(dir.At("tree").c_str(), other_.uid, other_.gid), 0);
  }
  bbs_.WriteSettings(Settings());

  const std::string link = dir.At(c.link);
  const std::string pointing_to = dir.At(c.pointing_to);
  ASSERT_EQ(AsAccount(other_,
                      [&] {
                        if (fs::exists(link)) fs::rename(link, link + ".old");
                        return symlink(pointing_to.c_str(), link.c_str());
                      }),
            0);

  const RunResult result = bbs_.RunAt(kDate);
  ExpectOneErrorLine(result, link + " is a link made by " + kSecondAccount +
                                 "; a run as root does not follow it: run as " + kSecondAccount +
                                 ", or make the link root's");
  EXPECT_EQ(dir.Read("root-only/victim"), kSecret);
  EXPECT_EQ(dir.List("root-only"), std::vector<std::string>{"victim"});
  EXPECT_TRUE(fs::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(Links, HostileGround, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace velomire::test
