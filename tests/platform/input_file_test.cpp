// InputFile on real files: which open failures count as a file that is not found, the refusal of
// anything but a regular file without blocking (a FIFO with no writer, /dev/zero), reads in
// blocks, and a file that failed to open refusing reads instead of crashing.
#include "platform/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::TempDir;

TEST(InputFileTest, OpenTellsAFileNotFoundFromOtherFailures) {
  TempDir dir;
  dir.Write("file", "x");
  std::filesystem::create_directory(dir.At("dir"));
  const struct {
    std::string path;
    bool not_found;
    const char* reason;  // nullptr: the system's text, not looked at
  } cases[] = {
      {dir.At("absent"), true, nullptr},     {dir.At("absent/file"), true, nullptr},
      {dir.At("file/below"), true, nullptr}, {dir.At("dir"), false, nullptr},
#ifndef _WIN32  // on Windows a drive letter is the system's own, and there are no FIFOs
      {"q:\\unmapped", false, nullptr},      {"/dev/zero", false, "Not a regular file"},
#endif
  };
  for (const auto& c : cases) {
    InputFile file;
    const Status status = file.Open(PathRules(), c.path);
    EXPECT_FALSE(status.ok()) << c.path;
    EXPECT_EQ(status.IsNotFound(), c.not_found) << c.path;
    EXPECT_EQ(status.path(), c.path);
    if (c.reason != nullptr) {
      EXPECT_EQ(status.reason(), c.reason) << c.path;
    }
    EXPECT_EQ(file.descriptor(), -1) << c.path;
  }
}

#ifndef _WIN32
// A FIFO with no writer would hold a blocking open for ever, and one with a writer would be read
// as long as the writer likes; both are refused at once. The child ends itself if it blocks.
TEST(InputFileTest, FifoIsRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.At("users.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int refused = test::InChild([&] {
    alarm(10);
    InputFile file;
    const Status status = file.Open(PathRules(), fifo);
    return status.reason() == "Not a regular file" ? 0 : 1;
  });
  EXPECT_EQ(refused, 0);
}

// A user file the run may not read is an error to report, never a BBS without users.
TEST(InputFileTest, FileWithoutReadPermissionIsNotANotFound) {
  TempDir dir;
  const std::string path = dir.Write("users.dat", "x");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  // Root reads any file, so the child runs as nobody.
  const int result = test::AsNobody([&] {
    InputFile file;
    const Status status = file.Open(PathRules(), path);
    return !status.ok() && !status.IsNotFound() ? 0 : 1;
  });
  if (result == test::kNotAsNobody) GTEST_SKIP() << "needs root and the user nobody";
  EXPECT_EQ(result, 0);
}
#endif  // _WIN32

#ifndef _WIN32
// Files of one folder opened through one set of rules share the walk to it; each must still be
// the file its own walk would open: a link followed, another spelling found, a missing one told.
TEST(InputFileTest, FilesOfOneFolderOpenAsTheirOwnWalksWould) {
  TempDir dir;
  dir.Write("bbs/tarquel.dat", "configuration");
  dir.Write("elsewhere/users.dat", "users");
  ASSERT_EQ(symlink(dir.At("elsewhere/users.dat").c_str(), dir.At("bbs/users.dat").c_str()), 0);
  dir.Write("bbs/Other.DAT", "other");
  std::filesystem::create_directory(dir.At("bbs/folder"));
  const struct {
    const char* name;
    const char* holds;  // nullptr: fails
    bool not_found;
  } cases[] = {
      {"tarquel.dat", "configuration", false},
      {"users.dat", "users", false},
      {"OTHER.dat", "other", false},
      {"missing.dat", nullptr, true},
      {"folder", nullptr, false},
      {"tarquel.dat", "configuration", false},
  };
  const PathRules rules;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputFile file;
    const Status opened = file.Open(rules, dir.At("bbs") + "/" + c.name);
    ASSERT_EQ(opened.ok(), c.holds != nullptr) << opened.ToString();
    EXPECT_EQ(opened.IsNotFound(), c.not_found);
    if (c.holds == nullptr) continue;
    char buffer[32];
    size_t count = 0;
    ASSERT_TRUE(file.Read(buffer, sizeof buffer, count).ok());
    EXPECT_EQ(std::string(buffer, count), c.holds);
    EXPECT_EQ(file.opened_size(), std::string(c.holds).size());
  }
}
#endif  // _WIN32

TEST(InputFileTest, ReadsInBlocksUntilTheEnd) {
  TempDir dir;
  const std::string path = dir.Write("file", "0123456789");
  InputFile file;
  ASSERT_TRUE(file.Open(PathRules(), path).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(file.Size(size).ok());
  EXPECT_EQ(size, 10u);
  char buffer[8];
  size_t count = 0;
  ASSERT_TRUE(file.Read(buffer, 8, count).ok());
  EXPECT_EQ(std::string(buffer, count), "01234567");
  ASSERT_TRUE(file.Read(buffer, 8, count).ok());
  EXPECT_EQ(std::string(buffer, count), "89");
  ASSERT_TRUE(file.Read(buffer, 8, count).ok());
  EXPECT_EQ(count, 0u);
}

TEST(InputFileTest, FileThatFailedToOpenRefusesReads) {
  TempDir dir;
  InputFile file;
  ASSERT_FALSE(file.Open(PathRules(), dir.path()).ok());
  char buffer[4];
  size_t count = 1;
  EXPECT_FALSE(file.Read(buffer, sizeof buffer, count).ok());
  EXPECT_EQ(count, 0u);
  std::uint64_t size = 0;
  EXPECT_FALSE(file.Size(size).ok());
}

TEST(InputFileTest, ReopeningReadsTheNewFile) {
  TempDir dir;
  InputFile file;
  ASSERT_TRUE(file.Open(PathRules(), dir.Write("a", "first")).ok());
  ASSERT_TRUE(file.OpenSystemPath(dir.Write("b", "second"), "c:\\b").ok());
  char buffer[16];
  size_t count = 0;
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, count).ok());
  EXPECT_EQ(std::string(buffer, count), "second");
  EXPECT_EQ(file.shown_path(), "c:\\b");
}

}  // namespace
}  // namespace velomire
