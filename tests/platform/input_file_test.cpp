// InputFile on real files: which open failures count as a missing file, reads in blocks and at
// offsets, and a file that failed to open refusing reads instead of crashing.
#include "platform/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::TempDir;

TEST(InputFileTest, OpenTellsAMissingFileFromOtherFailures) {
  TempDir dir;
  dir.Write("file", "x");
  std::filesystem::create_directory(dir.At("dir"));
  const struct {
    std::string path;
    bool missing;
  } cases[] = {
      {dir.At("absent"), true},     {dir.At("absent/file"), true},
      {dir.At("file/below"), true}, {dir.At("dir"), false},
#ifndef _WIN32  // on Windows a drive letter is the system's own
      {"q:\\unmapped", false},
#endif
  };
  for (const auto& c : cases) {
    InputFile file;
    bool missing = !c.missing;
    const Status status = file.Open(PathRules(), c.path, &missing);
    EXPECT_FALSE(status.ok()) << c.path;
    EXPECT_EQ(status.path(), c.path);
    EXPECT_EQ(missing, c.missing) << c.path;
  }
}

TEST(InputFileTest, ReadsInBlocksAndAtOffsets) {
  TempDir dir;
  const std::string path = dir.Write("file", "0123456789");
  InputFile file;
  ASSERT_TRUE(file.Open(PathRules(), path).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(file.Size(size).ok());
  EXPECT_EQ(size, 10u);
  char buffer[8];
  Status status;
  EXPECT_EQ(file.Read(buffer, 8, status), 8u);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  EXPECT_EQ(file.Read(buffer, 8, status), 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(file.Read(buffer, 8, status), 0u);
  EXPECT_EQ(file.ReadAt(3, buffer, 4, status), 4u);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(file.ReadAt(20, buffer, 4, status), 0u);
  EXPECT_TRUE(status.ok());
}

TEST(InputFileTest, FileThatFailedToOpenRefusesReads) {
  TempDir dir;
  InputFile file;
  ASSERT_FALSE(file.Open(PathRules(), dir.path()).ok());
  char buffer[4];
  Status status;
  EXPECT_EQ(file.Read(buffer, sizeof buffer, status), 0u);
  EXPECT_FALSE(status.ok());
  Status at_offset;
  EXPECT_EQ(file.ReadAt(0, buffer, sizeof buffer, at_offset), 0u);
  EXPECT_FALSE(at_offset.ok());
  std::uint64_t size = 0;
  EXPECT_FALSE(file.Size(size).ok());
}

TEST(InputFileTest, ReopeningReadsTheNewFile) {
  TempDir dir;
  InputFile file;
  ASSERT_TRUE(file.Open(PathRules(), dir.Write("a", "first")).ok());
  ASSERT_TRUE(file.Open(PathRules(), dir.Write("b", "second")).ok());
  char buffer[16];
  Status status;
  EXPECT_EQ(std::string(buffer, file.Read(buffer, sizeof buffer, status)), "second");
  EXPECT_EQ(file.shown_path(), dir.At("b"));
}

}  // namespace
}  // namespace velomire
