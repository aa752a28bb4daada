// The unattended run killed with SIGKILL at random moments over a large user file. Every screen
// file must at every moment hold either its content from before the run or the whole new
// content; a run that fails after it changes none of them, and the next run that succeeds makes
// the four screens one generation and clears away the temporary files that killed runs left
// beside the screens, and nothing else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/reliability/reliability_support.h"

namespace velomire::test {
namespace {

constexpr char kDate[] = "1996-06-10";
// Everybody has a birthday this week, so that writing the screens takes a good part of a run.
constexpr int kUsers = 20000;
constexpr int kKilledRuns = 40;
constexpr int kMostKilledRuns = 400;

// Temporary files of the program's own pattern, "<target>.vlm-" and six letters or digits, as a
// run killed while writing leaves them, also of a screen that is no longer written.
const std::vector<std::string> kLeftovers = {"hello1.vlm-Ab3xYz", "hello1c.vlm-000000",
                                             "bday.vlm-zzzzzz", "bdayc.vlm-Q1w2E3",
                                             "hello.vlm-Ab3xYz"};
// Names close to that pattern that are not of it; no run may touch them.
const std::vector<std::string> kLookalikes = {"hello1.vlm-Ab3xY",      "hello1.vlm-Ab3xYz7",
                                              "hello1.vlm-Ab-xYz",     "hello1.VLM-Ab3xYz",
                                              "hello1.vlm-Ab3xYz.bak", "bday.vlm_Ab3xYz"};
// The BBS's user file, beside the screens, under the name of a temporary of one of them.
constexpr char kUserFileLikeATemporary[] = "bday.vlm-Us3rsX";
// A directory of the pattern is not a file the program made.
constexpr char kLookalikeDirectory[] = "bdayc.vlm-DIRECT";

std::string Board(int run) { return run % 2 == 0 ? "Even Board" : "Odd Board"; }

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

bool IsTemporary(const std::string& name) { return name.find(".vlm-") != std::string::npos; }

class CrashConsistency : public ::testing::Test {
 protected:
  void SetUp() override { bbs_.WriteUsers(UsersBornOn(1, kUsers, "06-12-70")); }

  // Runs to the end with each board once, keeping the screens each writes, and returns how long
  // the slower run took.
  std::chrono::microseconds LearnCompleteScreens() {
    std::chrono::microseconds longest{0};
    for (int board = 0; board < 2; ++board) {
      bbs_.WriteConfiguration(Board(board));
      const auto start = std::chrono::steady_clock::now();
      const RunResult result = bbs_.RunAt(kDate);
      longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - start));
      EXPECT_EQ(result.exit_code, 0) << result.err;
      complete_[board] = bbs_.ReadScreens();
    }
    return longest;
  }

  std::vector<std::string> ScreenDirectoryNames() const { return bbs_.dir().List("screens"); }

  // A read-only screen beside the others: a run that writes it fails, after its clean-up.
  std::string Frozen() const { return bbs_.ScreenDirectory() + "/frozen"; }
  std::string FrozenScreenSettings() const {
    return "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + bbs_.ConfigurationPath() +
           "\r\n[Files Setup]\r\nHello=-1\r\nHelloScreen=" + Frozen() + "\r\nBulletin=0\r\n";
  }

  InstalledBbs bbs_;
  std::vector<std::string> complete_[2];
};

TEST_F(CrashConsistency, EveryScreenIsAlwaysTheOldOrTheWholeNewOne) {
  const std::chrono::microseconds run_time = LearnCompleteScreens();
  ASSERT_NE(complete_[0][0], complete_[1][0]);
  bbs_.WriteOldScreens();
  bbs_.dir().Write("screens/frozen", "frozen");
  ASSERT_EQ(chmod(Frozen().c_str(), 0444), 0);
  std::vector<std::string> before = bbs_.ReadScreens();

  // A kill can fall in the sanitizer build's leak check at the run's exit, whose helper then
  // reports the process it could no longer stop; the runs of the other tests end on their own and
  // have their leaks checked.
  if (const char* options = std::getenv("ASAN_OPTIONS"); options != nullptr) {
    setenv("ASAN_OPTIONS", (std::string(options) + ":detect_leaks=0").c_str(), 1);
  }
  const unsigned seed = std::random_device{}();
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  // Past the whole run too, so that some runs end before the kill.
  std::uniform_int_distribution<long> moment(0, run_time.count() * 5 / 4);
  int replaced_all = 0, replaced_some = 0, left_temporaries = 0;
  // Kills while the screens are being written are the ones that matter. Where start-up takes most
  // of a run (the sanitizer build) few random moments fall there, so the runs go on until one has.
  for (int run = 0; run < kKilledRuns || (left_temporaries == 0 && run < kMostKilledRuns); ++run) {
    const int board = run % 2;
    bbs_.WriteConfiguration(Board(board));
    const pid_t child = StartUnattended(bbs_.program(), kDate);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFEXITED(status)) RemoveFaketimeLeftovers(child);

    const std::vector<std::string> after = bbs_.ReadScreens();
    int replaced = 0;
    for (size_t file = 0; file < after.size(); ++file) {
      const bool old_content = after[file] == before[file];
      const bool new_content = after[file] == complete_[board][file];
      EXPECT_TRUE(old_content || new_content)
          << "run " << run << " (seed " << seed << "): " << bbs_.ScreenPaths()[file] << " holds "
          << after[file].size() << " bytes, neither the old " << before[file].size()
          << " nor the new " << complete_[board][file].size();
      replaced += new_content && !old_content;
    }
    replaced_all += replaced == 4;
    replaced_some += replaced > 0 && replaced < 4;
    const std::vector<std::string> names = ScreenDirectoryNames();
    left_temporaries += std::any_of(names.begin(), names.end(), IsTemporary);

    // A run that fails changes nothing of what the killed run left: every screen stays whole.
    bbs_.WriteSettings(FrozenScreenSettings());
    const RunResult failed = bbs_.RunAt(kDate);
    EXPECT_TRUE(failed.err.starts_with("velomire: " + Frozen() + ": the file is read-only ("))
        << failed.err;
    EXPECT_EQ(bbs_.ReadScreens(), after) << "run " << run << " (seed " << seed << ")";
    bbs_.WriteSettings(bbs_.StandardSettings());
    before = after;
  }
  RecordProperty("runs_that_replaced_every_screen", replaced_all);
  RecordProperty("runs_killed_between_two_renames", replaced_some);
  RecordProperty("runs_that_left_temporary_files", left_temporaries);
  EXPECT_GT(left_temporaries, 0);

  // Whatever the killed runs left, one run to the end clears it and writes the new screens.
  bbs_.WriteConfiguration(Board(0));
  ASSERT_EQ(bbs_.RunAt(kDate).exit_code, 0);
  EXPECT_EQ(bbs_.ReadScreens(), complete_[0]);
  EXPECT_EQ(ScreenDirectoryNames(), Sorted({"bday", "bdayc", "frozen", "hello1", "hello1c"}));
}

TEST_F(CrashConsistency, TheNextRunRemovesOnlyTheProgramsOwnLeftovers) {
  const std::string users = UsersBornOn(1, 3, "06-12-70");
  bbs_.dir().Write(std::string("screens/") + kUserFileLikeATemporary, users);
  bbs_.dir().Write("bbs/tarquel.dat",
                   fixture::BbsConfiguration("Board", "Pat", "Doe",
                                             bbs_.dir().At("screens/") + kUserFileLikeATemporary));
  for (const std::string& name : kLeftovers) bbs_.dir().Write("screens/" + name, "half a screen");
  for (const std::string& name : kLookalikes) bbs_.dir().Write("screens/" + name, "keep " + name);
  bbs_.dir().Write(std::string("screens/") + kLookalikeDirectory + "/inside", "keep");

  const RunResult result = bbs_.RunAt(kDate);
  ASSERT_EQ(result.exit_code, 0) << result.err;

  std::vector<std::string> expected = kLookalikes;
  expected.insert(expected.end(), {"bday", "bdayc", "hello1", "hello1c", kLookalikeDirectory,
                                   kUserFileLikeATemporary});
  EXPECT_EQ(ScreenDirectoryNames(), Sorted(expected));
  for (const std::string& name : kLookalikes) {
    EXPECT_EQ(bbs_.dir().Read("screens/" + name), "keep " + name);
  }
  EXPECT_EQ(bbs_.dir().Read(std::string("screens/") + kLookalikeDirectory + "/inside"), "keep");
  EXPECT_EQ(bbs_.dir().Read(std::string("screens/") + kUserFileLikeATemporary), users);
  EXPECT_NE(bbs_.dir().Read("screens/hello1").find("USER 3"), std::string::npos);
}

}  // namespace
}  // namespace velomire::test
