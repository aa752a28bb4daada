// The screen writer on real files in a temporary directory: the worked example byte for byte,
// the week without birthdays, the switches, the name colour rotation, and the guarantee that a
// failed generation replaces no screen and leaves no temporary file behind.
#include "screens/screen_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/worked_example.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::Visible;

constexpr Date kJune10th1996{1996, 6, 10};
constexpr int kWeek = 7;

Match User(std::string name, std::string birth_date) {
  name.resize(kUserNameWidth, ' ');
  return Match{0, std::move(name), std::move(birth_date)};
}

// The date `offset` days from `from`, as a birth date "mm-dd-yy".
std::string BornOn(Date from, int offset) {
  const Date day = AddDays(from, offset);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-70", day.month, day.day);
  return text;
}

// The colour codes that the name lines of a colour file carry, in order.
std::vector<int> NameColours(const std::string& colour_file) {
  std::vector<int> codes;
  const std::string marker = "   \x1b[1;";
  for (size_t at = colour_file.find(marker); at != std::string::npos;
       at = colour_file.find(marker, at + 1)) {
    codes.push_back(std::stoi(colour_file.substr(at + marker.size(), 2)));
  }
  return codes;
}

// A HELLO screen in screen/ and a bulletin in blt/ of a temporary directory, both switched on.
class ScreenWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.At("screen"));
    fs::create_directories(dir_.At("blt"));
    settings_.HelloScreen = dir_.At("screen/hello1");
    settings_.BulletinScreen = dir_.At("blt/bday");
    bbs_ = {"Example Board", "Pat", "Doe", ""};
  }

  Status Generate(const MatchList& matches, Date today = kJune10th1996) {
    Status status =
        WriteScreenHeaders(settings_, bbs_, matches, palette_, PathRules(), today, screens_);
    if (!status.ok()) return status;
    WriteDayList(matches, kWeek, palette_, today, screens_);
    return CloseScreens(screens_);
  }

  // Writes old screens with recognisable content, to check later that they were kept.
  void WriteOldScreens() {
    for (const char* name : {"screen/hello1", "screen/hello1c", "blt/bday", "blt/bdayc"}) {
      dir_.Write(name, std::string("old ") + name + "\r\n");
    }
  }

  void ExpectOldScreensAndNoTemporaries() {
    EXPECT_EQ(dir_.List("screen"), (std::vector<std::string>{"hello1", "hello1c"}));
    EXPECT_EQ(dir_.List("blt"), (std::vector<std::string>{"bday", "bdayc"}));
    for (const char* name : {"screen/hello1", "screen/hello1c", "blt/bday", "blt/bdayc"}) {
      EXPECT_EQ(dir_.Read(name), std::string("old ") + name + "\r\n") << name;
    }
  }

  TempDir dir_;
  Settings settings_;
  BbsInfo bbs_;
  const AnsiPalette palette_ = BuildPalette();
  ScreenSet screens_;
};

TEST(AnsiPaletteTest, EverySequenceIsBoldWithItsCode) {
  const AnsiPalette palette = BuildPalette();
  for (int code : {30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47}) {
    EXPECT_EQ(palette[code], "\x1b[1;" + std::to_string(code) + "m") << code;
  }
  EXPECT_EQ(palette[38], "");
  EXPECT_EQ(palette[39], "");
}

// The whole road of a generation, from the BBS configuration and the user file to the screens.
TEST_F(ScreenWriterTest, WorkedExampleByteForByte) {
  const std::string users =
      dir_.Write("users.dat", fixture::UserRecord("USER ONE", "06-12-70") +
                                  fixture::UserRecord("NOBODY", "06-17-70") +
                                  fixture::UserRecord("USER TWO", "06-15-64") +
                                  fixture::UserRecord("USER THREE", "06-12-81"));
  const std::string dat =
      dir_.Write("tarquel.dat", fixture::BbsConfiguration("Example Board", "Pat", "Doe", users));
  ASSERT_TRUE(ReadBbsInfo(dat, PathRules(), bbs_).ok());
  MatchList matches;
  ASSERT_TRUE(ScanUserFile(bbs_.UserFilePath, PathRules(), kJune10th1996, kWeek, matches).ok());
  ASSERT_TRUE(Generate(matches).ok());

  const std::string& plain = test::kWorkedExamplePlain;
  const std::string& colour = test::kWorkedExampleColour;
  EXPECT_EQ(Visible(dir_.Read("screen/hello1")), Visible(plain));
  EXPECT_EQ(Visible(dir_.Read("screen/hello1c")), Visible(colour));
  EXPECT_EQ(Visible(dir_.Read("blt/bday")), Visible(plain));
  EXPECT_EQ(Visible(dir_.Read("blt/bdayc")), Visible(colour));
  EXPECT_EQ(screens_.HelloColourPath, dir_.At("screen/hello1c"));
  EXPECT_EQ(screens_.BulletinColourPath, dir_.At("blt/bdayc"));
  EXPECT_TRUE(screens_.open.empty());
}

TEST_F(ScreenWriterTest, WeekWithoutBirthdaysHasFiveLines) {
  ASSERT_TRUE(Generate({}).ok());
  EXPECT_EQ(Visible(dir_.Read("screen/hello1")), Visible(test::kNoBirthdaysPlain));
  EXPECT_EQ(Visible(dir_.Read("screen/hello1c")), Visible(test::kNoBirthdaysColour));
}

TEST_F(ScreenWriterTest, EmptySysopNamesAndTheYearInTheHeaderDate) {
  bbs_ = {"", "", "", ""};
  ASSERT_TRUE(Generate({}, Date{2000, 1, 5}).ok());
  EXPECT_EQ(Visible(dir_.Read("screen/hello1")),
            Visible("\r\n"
                    "Sysop:  \r\n"
                    "Birthdays coming up this week! (Jan-05-00)\r\n"
                    " \r\n"
                    "No birthdays coming up this week!\r\n"));
}

TEST_F(ScreenWriterTest, BothSwitchesOffWritesNothingButSetsTheColourPaths) {
  settings_.Hello = 0;
  settings_.Bulletin = 0;
  settings_.HelloScreen = "no/such/dir/hello1";
  screens_.NameColourIndex = 9;
  ASSERT_TRUE(Generate({User("USER ONE", "06-12-70")}).ok());
  EXPECT_EQ(screens_.HelloColourPath, "no/such/dir/hello1c");
  EXPECT_EQ(screens_.BulletinColourPath, dir_.At("blt/bdayc"));
  // Set to 1 by the headers, then advanced past the one name although nothing is written.
  EXPECT_EQ(screens_.NameColourIndex, 2);
  EXPECT_TRUE(dir_.List("screen").empty());
  EXPECT_TRUE(dir_.List("blt").empty());
}

TEST_F(ScreenWriterTest, OnlyTheBulletinLeavesTheHelloFilesAlone) {
  WriteOldScreens();
  settings_.Hello = 0;
  ASSERT_TRUE(Generate({}).ok());
  EXPECT_EQ(dir_.Read("screen/hello1"), "old screen/hello1\r\n");
  EXPECT_EQ(dir_.Read("screen/hello1c"), "old screen/hello1c\r\n");
  EXPECT_EQ(dir_.Read("blt/bday").substr(0, 15), "Example Board\r\n");
  EXPECT_EQ(dir_.List("blt"), (std::vector<std::string>{"bday", "bdayc"}));
}

TEST_F(ScreenWriterTest, ColourPathAppendsCAfterTheExtension) {
  settings_.HelloScreen = dir_.At("screen/hello.txt");
  settings_.Bulletin = 0;
  ASSERT_TRUE(Generate({}).ok());
  EXPECT_EQ(screens_.HelloColourPath, dir_.At("screen/hello.txtc"));
  EXPECT_EQ(dir_.List("screen"), (std::vector<std::string>{"hello.txt", "hello.txtc"}));
}

TEST_F(ScreenWriterTest, ExistingLongScreenIsReplacedNotAppended) {
  std::string old;
  for (int line = 0; line < 100; ++line) old += "an old line of the screen\r\n";
  dir_.Write("screen/hello1", old);
  dir_.Write("screen/hello1c", old);
  ASSERT_TRUE(Generate({}).ok());
  EXPECT_EQ(dir_.Read("screen/hello1"), dir_.Read("blt/bday"));
  EXPECT_EQ(dir_.Read("screen/hello1c"), dir_.Read("blt/bdayc"));
}

TEST_F(ScreenWriterTest, DaysAcrossTheTurnOfTheYearComeInDayOrder) {
  const Date december28th{2023, 12, 28};
  ASSERT_TRUE(
      Generate({User("NEW YEAR", "01-01-64"), User("TODAY", "12-28-70")}, december28th).ok());
  EXPECT_EQ(Visible(dir_.Read("screen/hello1")),
            Visible("Example Board\r\n"
                    "Sysop: Pat Doe\r\n"
                    "Birthdays coming up this week! (Dec-28-23)\r\n"
                    " \r\n"
                    "Dec-28\r\n"
                    "   TODAY                    \r\n"
                    " \r\n"
                    "Jan-01\r\n"
                    "   NEW YEAR                 \r\n"));
}

struct RotationCase {
  const char* name;
  std::vector<int> names_per_day;  // for today, today + 1, ...
  std::vector<int> colours;        // of the name lines, in order
};

void PrintTo(const RotationCase& c, std::ostream* out) { *out << c.name; }

class ColourRotationTest : public ScreenWriterTest,
                           public ::testing::WithParamInterface<RotationCase> {};

TEST_P(ColourRotationTest, NamesTakeTheirColoursInTurn) {
  MatchList matches;
  for (size_t day = 0; day < GetParam().names_per_day.size(); ++day) {
    for (int n = 0; n < GetParam().names_per_day[day]; ++n) {
      matches.push_back(User("NAME", BornOn(kJune10th1996, static_cast<int>(day))));
    }
  }
  ASSERT_TRUE(Generate(matches).ok());
  EXPECT_EQ(NameColours(dir_.Read("screen/hello1c")), GetParam().colours);
  EXPECT_EQ(NameColours(dir_.Read("blt/bdayc")), GetParam().colours);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourRotationTest,
    ::testing::Values(
        RotationCase{"TwoNamesOnFourDays", {2, 2, 2, 2}, {31, 32, 33, 34, 35, 35, 31, 32}},
        RotationCase{"SevenNamesOnOneDay", {7, 0, 1}, {31, 32, 33, 34, 35, 35, 35, 31}},
        RotationCase{"IndexFiveAtTheStartOfADay", {4, 2, 1}, {31, 32, 33, 34, 35, 35, 31}},
        RotationCase{
            "DaysWithoutNamesStillResetTheIndex", {3, 0, 3, 0, 0, 1}, {31, 32, 33, 34, 35, 35, 31}},
        RotationCase{"OneNameEachDay", {1, 1, 1, 1, 1, 1, 1}, {31, 32, 33, 34, 35, 31, 32}}),
    [](const auto& info) { return info.param.name; });

// More names on one day than the 16-bit index can count must not bring the colours round again.
TEST_F(ScreenWriterTest, IndexDoesNotWrapOnAVeryLongDay) {
  settings_.Bulletin = 0;
  MatchList matches(65545, User("NAME", "06-10-70"));
  matches.push_back(User("NEXT DAY", "06-11-70"));
  ASSERT_TRUE(Generate(matches).ok());
  const std::vector<int> colours = NameColours(dir_.Read("screen/hello1c"));
  ASSERT_EQ(colours.size(), matches.size());
  EXPECT_EQ(std::vector<int>(colours.begin() + 4, colours.end() - 1),
            std::vector<int>(colours.size() - 5, 35));
  EXPECT_EQ(colours.back(), 31);
}

TEST_F(ScreenWriterTest, BothScreensOnOneFileAreRefused) {
  WriteOldScreens();
  dir_.Write("other/name", "old other/name\r\n");
  fs::create_hard_link(dir_.At("other/name"), dir_.At("other/link"));
  struct Case {
    std::string hello;
    std::string bulletin;
  };
  const Case cases[] = {
      {dir_.At("screen/hello1"), dir_.At("screen/hello1")},
      {dir_.At("screen/hello1"), dir_.At("blt/../screen/hello1")},
      {dir_.At("screen/hello1"), dir_.At("screen/hello1c")},
      {dir_.At("other/name"), dir_.At("other/link")},
  };
  for (const Case& c : cases) {
    settings_.HelloScreen = c.hello;
    settings_.BulletinScreen = c.bulletin;
    const Status status = Generate({});
    EXPECT_FALSE(status.ok()) << c.bulletin;
    EXPECT_EQ(status.reason(), "used for two screen files") << c.bulletin;
    EXPECT_TRUE(screens_.open.empty());
  }
  ExpectOldScreensAndNoTemporaries();
  EXPECT_EQ(dir_.List("other"), (std::vector<std::string>{"link", "name"}));
  EXPECT_EQ(dir_.Read("other/name"), "old other/name\r\n");
}

TEST_F(ScreenWriterTest, UnwritableTargetReplacesNothing) {
  WriteOldScreens();
  const std::string kept_colour = dir_.Read("blt/bdayc");
  fs::remove(dir_.At("blt/bdayc"));
  fs::create_directory(dir_.At("blt/bdayc"));
  const Status status = Generate({User("USER ONE", "06-12-70")});
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.path(), dir_.At("blt/bdayc"));
  EXPECT_TRUE(screens_.open.empty());
  fs::remove(dir_.At("blt/bdayc"));
  dir_.Write("blt/bdayc", kept_colour);
  ExpectOldScreensAndNoTemporaries();

  settings_.BulletinScreen = dir_.At("missing/bday");
  EXPECT_EQ(Generate({}).path(), dir_.At("missing/bday"));
  settings_.BulletinScreen = "";
  EXPECT_FALSE(Generate({}).ok());
  ExpectOldScreensAndNoTemporaries();
}

#ifndef _WIN32  // a child process with a file-size limit
// A disk that fills while the colour files are written: the plain files fit under the limit,
// the colour files do not.
TEST_F(ScreenWriterTest, WriteFailureInTheMiddleReplacesNothing) {
  WriteOldScreens();
  const MatchList matches(100, User("USER ONE", "06-12-70"));
  const int verdict = test::InChild(
      [&] {
        const Status status = Generate(matches);
        return status.ok() ? 0 : status.path() == dir_.At("screen/hello1c") ? 1 : 2;
      },
      3500);
  EXPECT_EQ(verdict, 1);
  ExpectOldScreensAndNoTemporaries();
}
#endif  // _WIN32

TEST_F(ScreenWriterTest, LeftoverTemporariesOfAnEarlierRunAreRemoved) {
  dir_.Write("screen/hello1.vlm-AbC123", "left by a crash");
  dir_.Write("blt/bdayc.vlm-zzzzzz", "left by a crash");
  ASSERT_TRUE(Generate({}).ok());
  EXPECT_EQ(dir_.List("screen"), (std::vector<std::string>{"hello1", "hello1c"}));
  EXPECT_EQ(dir_.List("blt"), (std::vector<std::string>{"bday", "bdayc"}));
}

TEST_F(ScreenWriterTest, SecondGenerationStartsAfresh) {
  ASSERT_TRUE(Generate({User("USER ONE", "06-12-70")}).ok());
  const std::string first = dir_.Read("screen/hello1c");
  ASSERT_TRUE(Generate({User("USER ONE", "06-12-70")}).ok());
  EXPECT_EQ(dir_.Read("screen/hello1c"), first);
}

}  // namespace
}  // namespace velomire
