// The walk that reaches every file the program reads or replaces, and its judgement of ground.
#include "platform/trusted_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/target_file.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;

// An account no system has: its name is its number.
constexpr uid_t kStranger = 54321;

// A folder's owner is judged first, then who else may write to it. With mode 0755 only the owner
// can change names, so a stranger's file in it passes. The sticky bit (01000) stops other accounts
// from replacing a name they don't own, so there the name's owner decides. Without it, 0777 is
// refused even when root owns the file.
TEST(UntrustedBecauseTest, JudgesTheFolderByItsOwnerAndModeAndAStickyOnesNameByItsOwner) {
  struct Case {
    uid_t holder_owner;
    mode_t holder_mode;
    uid_t owner;
    std::vector<uid_t> accounts;
    std::string because;
  };
  const Case cases[] = {
      {0, 040755, kStranger, {0}, ""},
      {0, 041777, 0, {0}, ""},
      {0, 041777, kStranger, {0}, "/a/b belongs to user 54321, in the shared folder /a"},
      {0, 041775, kStranger, {0}, "/a/b belongs to user 54321, in the shared folder /a"},
      // ntfs-3g's default: every file root's, every folder 0777.
      {0, 040777, 0, {0}, "every account can change /a"},
      {0, 040775, 0, {0}, "the group root can change /a"},
      {kStranger, 040755, 0, {0}, "/a belongs to user 54321"},
      {kStranger, 040700, kStranger, {0, kStranger}, ""},
      {kStranger, 041777, 0, {0}, "/a belongs to user 54321"},
  };
  for (const Case& c : cases) {
    PathStep step{"/a/b", c.holder_owner, 0, c.holder_mode, c.owner, false};
    EXPECT_EQ(UntrustedBecause(step, c.accounts), c.because)
        << c.holder_owner << " " << std::oct << c.holder_mode << " " << std::dec << c.owner;
  }
  // The folder holding "/a" must be told as "/", not as the empty text left by cutting at the last
  // slash.
  const PathStep top{"/a", 0, 0, 040777, 0, false};
  EXPECT_EQ(UntrustedBecause(top, {0}), "every account can change /");
}

Status PassEveryStep(const PathStep&) { return Status(); }

// Device and inode together identify a folder however it was reached. The check is an EXPECT
// because a fatal assertion can't be used in a function that returns a value.
FileId IdOf(int fd) {
  struct stat data {};
  EXPECT_EQ(fstat(fd, &data), 0);
  return {data.st_dev, data.st_ino};
}

// stat follows links, so this identifies the folder a path leads to, not a link on the way.
FileId IdOf(const std::string& path) {
  struct stat data {};
  EXPECT_EQ(stat(path.c_str(), &data), 0) << path;
  return {data.st_dev, data.st_ino};
}

TEST(WalkToParentTest, FollowsLinksAndDotDotToTheFolderThatHoldsTheName) {
  test::TempDir dir;
  fs::create_directories(dir.At("a/b"));
  fs::create_directories(dir.At("c"));
  // A relative target counts from the folder that holds the link, whereas the absolute one below
  // starts again from the root.
  fs::create_symlink("a/b/../b", dir.At("relative"));
  fs::create_symlink(dir.At("c/../a"), dir.At("absolute"));
  struct Case {
    std::string path;
    const char* folder;
    const char* leaf;
  };
  // In the last case the final name is itself a link: its target a/b/../b is walked too, so the
  // leaf is "b" in folder a, not "relative".
  const Case cases[] = {
      {dir.At("relative/screen"), "a/b", "screen"},
      {dir.At("absolute/b/../b/screen"), "a/b", "screen"},
      {dir.At("c/../relative"), "a", "b"},
  };
  std::vector<std::string> walked;
  const StepJudge record = [&walked](const PathStep& step) {
    walked.push_back(step.path);
    return Status();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int directory = -1;
    std::string leaf;
    ASSERT_TRUE(WalkToParent(c.path, "shown", record, directory, leaf).ok());
    EXPECT_EQ(leaf, c.leaf);
    EXPECT_EQ(IdOf(directory), IdOf(dir.At(c.folder)));
    // A successful walk hands over an open descriptor, which the caller must close.
    close(directory);
  }
  // The judge must be shown the link under its own path, not just the folders it leads through.
  EXPECT_NE(std::find(walked.begin(), walked.end(), dir.At("relative")), walked.end());
}

TEST(WalkToParentTest, AMissingLastNameIsALeafAndAMissingFolderIsNotFound) {
  test::TempDir dir;
  int directory = -1;
  std::string leaf;
  // The last name need not exist, so a walk can also serve a file about to be created.
  ASSERT_TRUE(WalkToParent(dir.At("new"), "shown", PassEveryStep, directory, leaf).ok());
  EXPECT_EQ(leaf, "new");
  close(directory);
  const Status missing = WalkToParent(dir.At("none/new"), "shown", PassEveryStep, directory, leaf);
  EXPECT_TRUE(missing.IsNotFound()) << missing.ToString();
  // The status carries the name passed for display, not the real path.
  EXPECT_EQ(missing.path(), "shown");
}

TEST(WalkToParentTest, AJudgesRefusalEndsTheWalkWithItsStatus) {
  test::TempDir dir;
  fs::create_directories(dir.At("a"));
  const StepJudge refuse_a = [&dir](const PathStep& step) {
    // Every folder above a passes, so the refusal comes partway through the walk.
    return step.path == dir.At("a") ? Status::Error("shown", "refused") : Status();
  };
  int directory = -1;
  std::string leaf;
  const Status refused = WalkToParent(dir.At("a/screen"), "shown", refuse_a, directory, leaf);
  EXPECT_EQ(refused.ToString(), "shown: refused");
  // A refused walk leaves the descriptor at -1, so there is nothing to close.
  EXPECT_EQ(directory, -1);
}

// Two links swapped in a loop while the walk goes on: root's, which leads to `good`, and a
// stranger's, which leads to `bad`. The walk follows only root's links, and each link it follows
// is the one it judged: no walk ends in `bad`.
TEST(WalkToParentTest, ALinkSwappedDuringTheWalkIsReadAsItWasJudged) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another account";
  test::TempDir dir;
  fs::create_directories(dir.At("good"));
  fs::create_directories(dir.At("bad"));
  fs::create_symlink(dir.At("good"), dir.At("link"));
  fs::create_symlink(dir.At("bad"), dir.At("swap"));
  // lchown changes the link itself; chown would follow it and give away the folder `bad`. This
  // fatal check comes before the thread starts, since returning with an unjoined thread would end
  // the program.
  ASSERT_EQ(lchown(dir.At("swap").c_str(), kStranger, kStranger), 0);
  // Only links are judged by owner here; folders pass whoever owns them.
  const StepJudge roots_links_only = [](const PathStep& step) {
    return step.link && step.owner != 0 ? Status::Error("shown", "a stranger's link") : Status();
  };
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    // RENAME_EXCHANGE swaps the two names in one step, so "link" exists at every moment and a walk
    // never fails because it is briefly gone.
    const int folder = open(dir.path().c_str(), O_PATH | O_DIRECTORY);
    while (!done) renameat2(folder, "link", folder, "swap", RENAME_EXCHANGE);
    close(folder);
  });
  int good = 0, bad = 0;
  for (int n = 0; n < 2000; ++n) {
    int directory = -1;
    std::string leaf;
    // A refusal is expected whenever the stranger's link is the one under "link"; such a round
    // counts for neither side.
    if (!WalkToParent(dir.At("link/screen"), "shown", roots_links_only, directory, leaf).ok()) {
      continue;
    }
    (IdOf(directory) == IdOf(dir.At("good")) ? good : bad)++;
    close(directory);
  }
  // The flag must be set before the join, or the swapper would loop forever.
  done = true;
  swapper.join();
  EXPECT_EQ(bad, 0);
  // If every walk were refused, the check on `bad` would pass without proving anything.
  EXPECT_GT(good, 0);
}

}  // namespace
}  // namespace velomire
