// The BBS configuration reader on real files: which lines are kept and how, the three kinds of
// line end, short and long files, NUL bytes, lines far too long to hold, and files that are no
// regular files.
#include "screens/bbs_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "demo/bbs_fixture.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::TempDir;
using test::Visible;

// Lines 1 to `count` of a file, "line N" on each but those given, each ended by `end`.
std::string Lines(int count, std::string_view end,
                  std::initializer_list<std::pair<int, std::string>> given) {
  std::string text;
  for (int line = 1; line <= count; ++line) {
    std::string content = "line " + std::to_string(line);
    for (const auto& [number, value] : given) {
      if (number == line) content = value;
    }
    text += content;
    text += end;
  }
  return text;
}

struct ReaderCase {
  const char* name;
  std::string file;
  BbsInfo expected;
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class BbsInfoReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(BbsInfoReaderTest, KeepsLinesOneTwoThreeAndTwenty) {
  TempDir dir;
  const std::string dat = dir.Write("tarquel.dat", GetParam().file);
  BbsInfo info{"stale", "stale", "stale", "stale"};
  ASSERT_TRUE(ReadBbsInfo(dat, PathRules(), info).ok());
  EXPECT_EQ(Visible(info.BBSName), Visible(GetParam().expected.BBSName));
  EXPECT_EQ(Visible(info.SysopFirst), Visible(GetParam().expected.SysopFirst));
  EXPECT_EQ(Visible(info.SysopLast), Visible(GetParam().expected.SysopLast));
  EXPECT_EQ(Visible(info.UserFilePath), Visible(GetParam().expected.UserFilePath));
  // The short-configuration warning counts on it.
  EXPECT_EQ(info.line_count, GetParam().expected.line_count);
}

const std::string kNul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Cases, BbsInfoReaderTest,
    ::testing::Values(
        ReaderCase{"Fixture",
                   fixture::BbsConfiguration("Example Board", "Pat", "Doe", "c:\\t\\users.dat"),
                   {"Example Board", "Pat", "Doe", "c:\\t\\users.dat", 150}},
        ReaderCase{"TrailingBlanksGoLeadingStay",
                   Lines(150, "\r\n",
                         {{1, "Example Board   "}, {2, "  Pat"}, {3, ""}, {20, "users.dat  "}}),
                   {"Example Board", "  Pat", "", "users.dat  ", 150}},
        ReaderCase{"TabsAreNotBlanks",
                   Lines(20, "\r\n", {{1, "Board\t "}, {2, "Pat\t"}, {3, " \tDoe"}}),
                   {"Board\t", "Pat\t", " \tDoe", "line 20", 20}},
        ReaderCase{
            "LineFeedsAlone", Lines(25, "\n", {}), {"line 1", "line 2", "line 3", "line 20", 25}},
        ReaderCase{"BareCarriageReturns",
                   Lines(25, "\r", {}),
                   {"line 1", "line 2", "line 3", "line 20", 25}},
        ReaderCase{"MixedLineEnds",
                   "one\r\ntwo\nthree\r\r\n" + Lines(17, "\n", {{16, "twenty"}}),
                   {"one", "two", "three", "twenty", 21}},
        ReaderCase{
            "EmptyLinesCount", "\r\n\n\r" + Lines(17, "\r\n", {}), {"", "", "", "line 17", 20}},
        ReaderCase{"NulBytesAreOrdinary",
                   Lines(20, "\r\n", {{1, "A" + kNul + "B" + kNul}, {20, kNul + "path" + kNul}}),
                   {"A" + kNul + "B" + kNul, "line 2", "line 3", kNul + "path" + kNul, 20}},
        ReaderCase{"ShortFileLeavesTheRestEmpty", "Board  \r\nPat", {"Board", "Pat", "", "", 2}},
        ReaderCase{"LastLineWithoutEnd",
                   Lines(19, "\r\n", {}) + "users.dat  ",
                   {"line 1", "line 2", "line 3", "users.dat  ", 20}},
        ReaderCase{"EmptyFile", "", {"", "", "", "", 0}},
        ReaderCase{"LinesPast150AreNotRead",
                   Lines(200, "\r\n", {}),
                   {"line 1", "line 2", "line 3", "line 20", 150}}),
    [](const auto& info) { return info.param.name; });

// The reader takes the file in blocks of 64 KiB; a CR LF split between two blocks ends one line.
TEST(BbsInfoTest, LineEndsAtBlockBoundaries) {
  constexpr size_t kBlock = 64 * 1024;
  TempDir dir;
  BbsInfo info;
  // Line 19 is long enough that its CR is the last byte of the first block.
  std::string text = Lines(18, "\r\n", {});
  text += std::string(kBlock - text.size() - 1, 'x') + "\r\nusers.dat\r\n";
  ASSERT_TRUE(ReadBbsInfo(dir.Write("split.dat", text), PathRules(), info).ok());
  EXPECT_EQ(info.UserFilePath, "users.dat");

  // A bare CR ends the first block and a whole block without a line end follows: the LF that
  // starts the third block ends that long line and belongs to no CR LF.
  text = Lines(4, "\r\n", {});
  text += std::string(kBlock - text.size() - 1, 'x') + "\r" + std::string(kBlock, 'y') + "\n";
  text += Lines(15, "\r\n", {{14, "users.dat"}});
  ASSERT_TRUE(ReadBbsInfo(dir.Write("bare.dat", text), PathRules(), info).ok());
  EXPECT_EQ(info.UserFilePath, "users.dat");
}

TEST(BbsInfoTest, HugeLinesAreSkippedOrCut) {
  TempDir dir;
  const std::string huge(10 * 1024 * 1024, 'x');
  BbsInfo info;
  ASSERT_TRUE(
      ReadBbsInfo(dir.Write("a.dat", Lines(20, "\r\n", {{5, huge}})), PathRules(), info).ok());
  EXPECT_EQ(info.BBSName, "line 1");
  EXPECT_EQ(info.UserFilePath, "line 20");

  ASSERT_TRUE(
      ReadBbsInfo(dir.Write("b.dat", Lines(20, "\r\n", {{1, huge}})), PathRules(), info).ok());
  EXPECT_EQ(info.BBSName, std::string(32 * 1024, 'x'));
  EXPECT_EQ(info.SysopFirst, "line 2");
}

TEST(BbsInfoTest, EveryReadReplacesAllFourValues) {
  TempDir dir;
  const std::string dat =
      dir.Write("tarquel.dat", fixture::BbsConfiguration("First", "Pat", "Doe", "users.dat"));
  BbsInfo info;
  ASSERT_TRUE(ReadBbsInfo(dat, PathRules(), info).ok());
  EXPECT_EQ(info.BBSName, "First");
  dir.Write("tarquel.dat", "Second\r\n");
  ASSERT_TRUE(ReadBbsInfo(dat, PathRules(), info).ok());
  EXPECT_EQ(info.BBSName, "Second");
  EXPECT_EQ(info.SysopFirst, "");
  EXPECT_EQ(info.UserFilePath, "");
}

TEST(BbsInfoTest, FileThatCannotBeOpenedFailsAndLeavesInfoEmpty) {
  TempDir dir;
  for (const std::string& path : {dir.At("missing.dat"), dir.path(), std::string()}) {
    BbsInfo info{"stale", "stale", "stale", "stale"};
    const Status status = ReadBbsInfo(path, PathRules(), info);
    EXPECT_FALSE(status.ok()) << path;
    EXPECT_EQ(status.path(), path);
    EXPECT_EQ(info.BBSName, "");
    EXPECT_EQ(info.SysopFirst, "");
    EXPECT_EQ(info.SysopLast, "");
    EXPECT_EQ(info.UserFilePath, "");
  }
}

#ifndef _WIN32
// A FIFO would block the open (no writer) or feed lines for as long as its writer likes, and
// /dev/zero is a line without end: both are refused at once. The child ends itself if it blocks.
TEST(BbsInfoTest, FileThatIsNoRegularFileIsRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.At("tarquel.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    const int result = test::InChild([&] {
      alarm(10);
      BbsInfo info{"stale", "stale", "stale", "stale"};
      const Status status = ReadBbsInfo(path, PathRules(), info);
      return status.reason() == "Not a regular file" && status.path() == path &&
                     info.BBSName.empty()
                 ? 0
                 : 1;
    });
    EXPECT_EQ(result, 0) << path;
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace velomire
