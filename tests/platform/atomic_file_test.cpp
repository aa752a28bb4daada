// AtomicFile on real files: a committed file holds exactly what was written, a discarded or
// failed one leaves the target as it was and no temporary behind, and the clean-up of an
// earlier run touches only names of its own pattern.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Names = std::vector<std::string>;

TEST(AtomicFileTest, CommitReplacesTheTargetWithExactlyTheBytesWritten) {
  TempDir dir;
  const std::string target = dir.Write("screen", std::string(200000, 'o'));
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i % 256);
  AtomicFile file(target, "shown");
  ASSERT_TRUE(file.Create().ok());
  file.Write(bytes.substr(0, 10));
  file.Write(bytes.substr(10));
  EXPECT_EQ(dir.List().size(), 2u);
  EXPECT_EQ(dir.Read("screen"), std::string(200000, 'o'));
  ASSERT_TRUE(file.Finish().ok());
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_EQ(dir.Read("screen"), bytes);
  EXPECT_EQ(dir.List(), Names{"screen"});
}

TEST(AtomicFileTest, DiscardAndDestructionLeaveTheTargetAlone) {
  TempDir dir;
  const std::string target = dir.Write("screen", "old");
  {
    AtomicFile file(target, "shown");
    ASSERT_TRUE(file.Create().ok());
    file.Write("new");
    file.Discard();
    EXPECT_EQ(dir.List(), Names{"screen"});
  }
  {
    AtomicFile file(target, "shown");
    ASSERT_TRUE(file.Create().ok());
    file.Write("new");
    ASSERT_TRUE(file.Finish().ok());
  }
  EXPECT_EQ(dir.List(), Names{"screen"});
  EXPECT_EQ(dir.Read("screen"), "old");
}

TEST(AtomicFileTest, CommitNeedsAFinishedFile) {
  TempDir dir;
  AtomicFile file(dir.At("screen"), "shown");
  EXPECT_FALSE(file.Commit().ok());
  ASSERT_TRUE(file.Create().ok());
  EXPECT_FALSE(file.Commit().ok());
  EXPECT_FALSE(dir.Exists("screen"));
}

TEST(AtomicFileTest, CreateInAMissingDirectoryFailsNamingTheShownPath) {
  TempDir dir;
  AtomicFile file(dir.At("missing/screen"), "c:\\missing\\screen");
  const Status status = file.Create();
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.path(), "c:\\missing\\screen");
  EXPECT_FALSE(file.Finish().ok());
}

#ifndef _WIN32  // a child process with a file-size limit
// A full disk: the write fails at the flush, Finish reports it, and nothing is replaced.
TEST(AtomicFileTest, WriteFailureIsReportedAndReplacesNothing) {
  TempDir dir;
  const std::string target = dir.Write("screen", "old");
  const int verdict = test::InChild(
      [&] {
        AtomicFile file(target, "shown");
        if (!file.Create().ok()) return 3;
        file.Write(std::string(5000, 'n'));
        const Status finished = file.Finish();
        return !finished.ok() && finished.path() == "shown" && !file.Commit().ok() ? 0 : 1;
      },
      1000);
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(dir.List(), Names{"screen"});
  EXPECT_EQ(dir.Read("screen"), "old");
}
#endif  // _WIN32

TEST(AtomicFileTest, LeftoverRemovalTouchesOnlyItsOwnPattern) {
  TempDir dir;
  const Names kept = {"bday",
                      "bday.vlm-12345",
                      "bday.vlm-1234567",
                      "bday.vlm-12345!",
                      "bdayc.vlm-abcdef",
                      "bday.VLM-abcdef",
                      "hello.vlm-abcdef",
                      "xbday.vlm-abcdef"};
  for (const std::string& name : kept) dir.Write(name, "keep");
  dir.Write("bday.vlm-abcdef", "left over");
  dir.Write("bday.vlm-Z9z9Z9", "left over");
  fs::create_directory(dir.At("bday.vlm-dirABC"));
  RemoveLeftoverTemporaries(dir.At("bday"));
  Names expected = kept;
  expected.push_back("bday.vlm-dirABC");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.List(), expected);
}

TEST(AtomicFileTest, LeftoverRemovalInAMissingDirectoryDoesNothing) {
  TempDir dir;
  RemoveLeftoverTemporaries(dir.At("missing/bday"));
  EXPECT_TRUE(dir.List().empty());
}

#ifndef _WIN32  // symbolic links and POSIX permissions
TEST(AtomicFileTest, ReplacesWhereALinkPointsAndKeepsThePermissions) {
  TempDir dir;
  const std::string real = dir.Write("screens/bday", "old");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, dir.At("link"));
  AtomicFile file(dir.At("link"), "shown");
  ASSERT_TRUE(file.Create().ok());
  file.Write("new");
  ASSERT_TRUE(file.Finish().ok());
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_TRUE(fs::is_symlink(dir.At("link")));
  EXPECT_EQ(dir.Read("screens/bday"), "new");
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif  // _WIN32

// Windows names are in the ANSI code page; the clean-up must find them in the directory listing
// under the same bytes.
TEST(AtomicFileTest, LeftoverRemovalFindsEightBitNames) {
  TempDir dir;
  const std::string target = dir.At("H\x80LL\xE9");
  const std::string leftover = target + ".vlm-AbC123";
  test::WriteFile(leftover, "left by a killed run");
  RemoveLeftoverTemporaries(target);
  std::FILE* file = std::fopen(leftover.c_str(), "rb");
  EXPECT_EQ(file, nullptr);
  if (file != nullptr) std::fclose(file);
}

}  // namespace
}  // namespace velomire
