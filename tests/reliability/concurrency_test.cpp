// Generations of the same screens at the same moment, as a nightly "/W" meets a "Test" click or
// scheduled runs overlap: they take turns, so every run succeeds and every screen is whole.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace velomire::test {
namespace {

constexpr char kDate[] = "1996-06-10";
constexpr int kRunsAtOnce = 20;
constexpr int kRounds = 5;

TEST(Concurrency, SimultaneousRunsAllSucceedWithWholeScreens) {
  InstalledBbs bbs;
  bbs.WriteUsers(UsersBornOn(1, 2000, "06-12-70"));
  ASSERT_EQ(bbs.RunAt(kDate).exit_code, 0);
  const std::vector<std::string> complete = bbs.ReadScreens();
  for (int round = 0; round < kRounds; ++round) {
    bbs.WriteOldScreens();
    std::vector<pid_t> runs;
    for (int run = 0; run < kRunsAtOnce; ++run)
      runs.push_back(StartUnattended(bbs.program(), kDate));
    int failed = 0;
    for (const pid_t run : runs) {
      int status = 0;
      ASSERT_EQ(waitpid(run, &status, 0), run);
      failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    EXPECT_EQ(failed, 0) << "round " << round;
    const std::vector<std::string> screens = bbs.ReadScreens();
    for (size_t file = 0; file < screens.size(); ++file) {
      EXPECT_EQ(screens[file], complete[file])
          << "round " << round << ", " << bbs.ScreenPaths()[file];
    }
    EXPECT_EQ(bbs.dir().List("screens"),
              (std::vector<std::string>{"bday", "bdayc", "hello1", "hello1c"}));
  }
}

}  // namespace
}  // namespace velomire::test
