// Generations of the same screens at the same moment, as a nightly "/W" meets a "Test" click or
// scheduled runs overlap, while every core is busy: they take turns, so every run succeeds and
// every screen is whole, on the disk, on a tmpfs and on NTFS through ntfs-3g.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace velomire::test {
namespace {

namespace fs = std::filesystem;

constexpr char kDate[] = "1996-06-10";
constexpr int kRunsAtOnce = 20;
constexpr int kRounds = 100;

// A busy loop on every core while it lives, so that the runs lose the processor at any moment.
class BusyCores {
 public:
  BusyCores() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned core = 0; core < cores; ++core) {
      const pid_t child = fork();
      if (child == 0) {
        volatile unsigned long turn = 0;
        for (;;) turn = turn + 1;
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~BusyCores() {
    for (const pid_t child : children_) kill(child, SIGKILL);
    for (const pid_t child : children_) waitpid(child, nullptr, 0);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::vector<pid_t> children_;
};

// The runs of one round, each as `accounts[run % size]` (nullptr: this process's account); the
// number that did not exit 0.
int RunRound(const InstalledBbs& bbs, const std::vector<const Account*>& accounts) {
  std::vector<pid_t> runs;
  for (int run = 0; run < kRunsAtOnce; ++run) {
    runs.push_back(StartUnattended(bbs.program(), kDate, accounts[run % accounts.size()]));
  }
  int failed = 0;
  for (const pid_t run : runs) {
    int status = 0;
    if (waitpid(run, &status, 0) != run) return kRunsAtOnce;
    failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  return failed;
}

// `rounds` rounds of runs at once over old screens, while every core is busy: every run exits 0,
// every screen is `complete`, and nothing but the screens and the names in `others` is left.
// `prepare` lays out each round.
void ExpectWholeRounds(const InstalledBbs& bbs, const std::vector<std::string>& complete,
                       const std::vector<const Account*>& accounts, int rounds,
                       const std::function<void()>& prepare,
                       const std::vector<std::string>& others = {}) {
  std::vector<std::string> names{"bday", "bdayc", "hello1", "hello1c"};
  names.insert(names.end(), others.begin(), others.end());
  std::sort(names.begin(), names.end());
  const BusyCores busy;
  for (int round = 0; round < rounds; ++round) {
    bbs.WriteOldScreens();
    prepare();
    EXPECT_EQ(RunRound(bbs, accounts), 0) << "round " << round;
    EXPECT_EQ(bbs.ReadScreens(), complete) << "round " << round;
    EXPECT_EQ(bbs.dir().List("screens"), names) << "round " << round;
    if (::testing::Test::HasFailure()) break;
  }
}

class Concurrency : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    bbs_.WriteUsers(UsersBornOn(1, 50, "06-12-70"));
    fs::create_directories(bbs_.ScreenDirectory());
    const std::string place = GetParam();
    if (place == "Tmpfs") MountTmpfs();
    if (place == "Ntfs3g") MountNtfs();
  }
  void TearDown() override {
    if (mounted_) umount2(bbs_.ScreenDirectory().c_str(), MNT_DETACH);
  }

  void MountTmpfs() {
    if (mount("tmpfs", bbs_.ScreenDirectory().c_str(), "tmpfs", 0, "size=4m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    mounted_ = true;
  }
  // With an owner's mode: the default, every file root's and 0777, is ground another account
  // can change, which a run as root does not use.
  void MountNtfs() {
    const std::string why = test::MountNtfsImage(bbs_.dir().Write("ntfs.img", ""),
                                                 bbs_.ScreenDirectory(), {"umask=022"});
    if (!why.empty()) GTEST_SKIP() << why;
    mounted_ = true;
  }

  InstalledBbs bbs_;
  bool mounted_ = false;
};

TEST_P(Concurrency, SimultaneousRunsAllSucceedWithWholeScreens) {
  ASSERT_EQ(bbs_.RunAt(kDate).exit_code, 0);
  ExpectWholeRounds(bbs_, bbs_.ReadScreens(), {nullptr}, kRounds, [] {});
}

INSTANTIATE_TEST_SUITE_P(FileSystems, Concurrency, ::testing::Values("Disk", "Tmpfs", "Ntfs3g"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// A root run over the board account's tree, with that account's settings, and runs of the board
// account itself at the same moment: a root run works as the board account, so they are runs of
// one account and take turns.
TEST(ConcurrencyOfAccounts, ARootRunAndTheBoardAccountsRunsTakeTurns) {
  Account board;
  std::string why;
  if (!FindSecondAccount(board, why)) GTEST_SKIP() << why;
  InstalledBbs bbs;
  bbs.WriteUsers(UsersBornOn(1, 50, "06-12-70"));
  fs::create_directories(bbs.ScreenDirectory());
  ASSERT_EQ(test::Run("chown", {"-R", std::to_string(board.uid) + ":" + std::to_string(board.gid),
                                bbs.dir().path()})
                .exit_code,
            0);
  ASSERT_EQ(chmod(bbs.dir().path().c_str(), 0755), 0);
  ASSERT_EQ(bbs.RunAt(kDate).exit_code, 0);
  struct stat made {};
  ASSERT_EQ(stat(bbs.ScreenPaths()[0].c_str(), &made), 0);
  ASSERT_EQ(made.st_uid, board.uid)
      << "a root run with the board account's settings writes as that account";
  ExpectWholeRounds(bbs, bbs.ReadScreens(), {nullptr, &board}, kRounds / 4, [&] {
    for (const std::string& path : bbs.ScreenPaths()) {
      ASSERT_EQ(chown(path.c_str(), board.uid, board.gid), 0);
    }
  });
}

// Another account's file in the screens' folder named velomire.vlm-lock, as a lock file of the
// folder would be named: the run keeps its locks elsewhere and locks no screen, so the file
// changes no turn. Every run succeeds and the file stays as it was.
TEST(ConcurrencyBesideAnotherAccount, ItsFileUnderTheOldLockNameChangesNoTurn) {
  // cppcheck-suppress getpwnamCalled
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) {
    GTEST_SKIP() << "needs root and the user nobody, to give a file to another account";
  }
  InstalledBbs bbs;
  bbs.WriteUsers(UsersBornOn(1, 50, "06-12-70"));
  fs::create_directories(bbs.ScreenDirectory());
  const std::string theirs = bbs.ScreenDirectory() + "/velomire.vlm-lock";
  WriteFile(theirs, "");
  ASSERT_EQ(chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(bbs.RunAt(kDate).exit_code, 0);
  ExpectWholeRounds(bbs, bbs.ReadScreens(), {nullptr}, kRounds / 10, [] {}, {"velomire.vlm-lock"});
  EXPECT_EQ(bbs.dir().Read("screens/velomire.vlm-lock"), "");
}

}  // namespace
}  // namespace velomire::test
