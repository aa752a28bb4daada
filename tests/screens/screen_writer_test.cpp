// The screen writer: the texts of a week in June 1996 byte for byte, the week without birthdays,
// the name colour rotation, and which files the switches name.
#include "screens/screen_writer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/support/june_1996_week.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::Visible;

constexpr Date kJune10th1996{1996, 6, 10};
constexpr int kWeek = 7;

// A match for `name`, padded with blanks as the user file holds it, `day` days from today.
Match User(std::string_view name, int day) {
  // The blanks go in first because copy() writes the name's characters alone, with no terminator
  // and no padding. It also stops at the size of user_name, so a longer name would be cut rather
  // than run over the end.
  Match match;
  match.user_name.fill(' ');
  name.copy(match.user_name.data(), match.user_name.size());
  // Day counts in these tests run from 0 to 6, so narrowing to 16 bits loses nothing.
  match.day = static_cast<std::uint16_t>(day);
  return match;
}

// The colour codes that the name lines of a colour file carry, in order.
std::vector<int> NameColours(const std::string& colour_file) {
  std::vector<int> codes;
  // Three blanks directly before a bold sequence mark a name. Colour sequences that follow
  // anything else are skipped, so only the rotation is compared.
  const std::string marker = "   \x1b[1;";
  // Each search starts one character past the last hit; starting at the hit itself would find it
  // again and never end.
  for (size_t at = colour_file.find(marker); at != std::string::npos;
       at = colour_file.find(marker, at + 1)) {
    // Takes the two digits after the marker, so "   \x1b[1;31m" gives 31.
    codes.push_back(std::stoi(colour_file.substr(at + marker.size(), 2)));
  }
  return codes;
}

// Holds what MakeScreenTexts needs besides the matches, so a test passes only its matches and,
// where it matters, the date.
class ScreenWriterTest : public ::testing::Test {
 protected:
  // Reads bbs_ at the time of the call, so a test that wants another board must change bbs_ first.
  ScreenTexts Generate(const MatchList& matches, Date today = kJune10th1996) const {
    return MakeScreenTexts(bbs_, matches, kWeek, palette_, today);
  }

  // Not const, because tests overwrite it, either from a configuration file or with empty names.
  BbsInfo bbs_{"Example Board", "Pat", "Doe", ""};
  const AnsiPalette palette_ = BuildPalette();
};

TEST(AnsiPaletteTest, EverySequenceIsBoldWithItsCode) {
  // The bytes a terminal receives, written out by hand; 38 and 39 are no colour.
  const std::pair<int, std::string_view> sequences[] = {
      {30, "\x1b[1;30m"}, {31, "\x1b[1;31m"}, {32, "\x1b[1;32m"}, {33, "\x1b[1;33m"},
      {34, "\x1b[1;34m"}, {35, "\x1b[1;35m"}, {36, "\x1b[1;36m"}, {37, "\x1b[1;37m"},
      {38, ""},           {39, ""},           {40, "\x1b[1;40m"}, {41, "\x1b[1;41m"},
      {42, "\x1b[1;42m"}, {43, "\x1b[1;43m"}, {44, "\x1b[1;44m"}, {45, "\x1b[1;45m"},
      {46, "\x1b[1;46m"}, {47, "\x1b[1;47m"},
  };
  const AnsiPalette palette = BuildPalette();
  // The palette is indexed by the colour code itself, so it has to answer for 30 to 47 without
  // gaps; the two codes that are no colour give an empty text.
  for (const auto& [code, sequence] : sequences) EXPECT_EQ(palette[code], sequence) << code;
}

// From the BBS configuration and the user file to the texts of the screens.
TEST_F(ScreenWriterTest, AWeekInJune1996ByteForByte) {
  test::TempDir dir;
  // Counted from 10 June, the dates lie 2, 7, 5 and 2 days ahead. The two records for 12 June are
  // apart in the file and have different birth years, while 17 June sits right at the edge of the
  // seven-day window.
  const std::string users =
      dir.Write("users.dat", fixture::UserRecord("USER ONE", "06-12-70") +
                                 fixture::UserRecord("NOBODY", "06-17-70") +
                                 fixture::UserRecord("USER TWO", "06-15-64") +
                                 fixture::UserRecord("USER THREE", "06-12-81"));
  const std::string dat =
      dir.Write("tarquel.dat", fixture::BbsConfiguration("Example Board", "Pat", "Doe", users));
  // Fills bbs_, including the user file path that the scan below opens, so the test stops here if
  // this fails.
  ASSERT_TRUE(ReadBbsInfo(dat, PathRules(), bbs_).ok());
  MatchList matches;
  ASSERT_TRUE(ScanUserFile(bbs_.UserFilePath, PathRules(), kJune10th1996, kWeek, matches).ok());
  const ScreenTexts texts = Generate(matches);
  EXPECT_EQ(Visible(texts.plain), Visible(test::kJune1996WeekPlain));
  EXPECT_EQ(Visible(texts.colour), Visible(test::kJune1996WeekColour));
}

TEST_F(ScreenWriterTest, WeekWithoutBirthdaysHasFiveLines) {
  const ScreenTexts texts = Generate({});
  EXPECT_EQ(Visible(texts.plain), Visible(test::kNoBirthdaysPlain));
  EXPECT_EQ(Visible(texts.colour), Visible(test::kNoBirthdaysColour));
}

TEST_F(ScreenWriterTest, EmptySysopNamesAndTheYearInTheHeaderDate) {
  // With both names empty the blank that separates them is still written, which is why "Sysop:" is
  // followed by two blanks. Day 5 of 2000 shows that day and year both keep their leading zero:
  // "05-00".
  bbs_ = {"", "", "", ""};
  EXPECT_EQ(Visible(Generate({}, Date{2000, 1, 5}).plain),
            Visible("\r\n"
                    "Sysop:  \r\n"
                    "Birthdays coming up this week! (Jan-05-00)\r\n"
                    " \r\n"
                    "No birthdays coming up this week!\r\n"));
}

TEST(ScreenTargetsTest, EachEnabledScreenGivesItsPlainAndColourFile) {
  // Neither switch is set here, yet both screens are expected below, so Hello and Bulletin have to
  // be on by default.
  Settings settings;
  settings.HelloScreen = "c:\\screen\\hello.txt";
  settings.BulletinScreen = "c:\\blt\\bday";
  // Captures settings by reference, so each later call sees the switches as they then stand.
  const auto paths = [&] {
    std::vector<std::string> names;
    for (const ScreenFile& file : ScreenTargets(settings)) {
      names.push_back(file.path + (file.colour ? " (colour)" : ""));
    }
    return names;
  };
  // The colour file's path is the plain path with a "c" added at the very end, after an extension
  // too: hello.txt becomes hello.txtc.
  EXPECT_EQ(paths(),
            (std::vector<std::string>{"c:\\screen\\hello.txt", "c:\\screen\\hello.txtc (colour)",
                                      "c:\\blt\\bday", "c:\\blt\\bdayc (colour)"}));
  settings.Hello = 0;
  EXPECT_EQ(paths(), (std::vector<std::string>{"c:\\blt\\bday", "c:\\blt\\bdayc (colour)"}));
  settings.Bulletin = 0;
  EXPECT_TRUE(paths().empty());
}

TEST_F(ScreenWriterTest, DaysAcrossTheTurnOfTheYearComeInDayOrder) {
  const Date december28th{2023, 12, 28};
  // The later birthday is passed first, so day order must come from the writer. Four days after 28
  // December is 1 January, which has to follow December although its month and day are smaller.
  EXPECT_EQ(Visible(Generate({User("NEW YEAR", 4), User("TODAY", 0)}, december28th).plain),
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

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of raw bytes.
void PrintTo(const RotationCase& c, std::ostream* out) { *out << c.name; }

// Joins the fixture's Generate() with GetParam(), which a plain Test fixture lacks.
class ColourRotationTest : public ScreenWriterTest,
                           public ::testing::WithParamInterface<RotationCase> {};

TEST_P(ColourRotationTest, NamesTakeTheirColoursInTurn) {
  MatchList matches;
  // A count of 0 adds no match but still moves on to the next day, which leaves a gap between
  // birthdays.
  for (size_t day = 0; day < GetParam().names_per_day.size(); ++day) {
    for (int n = 0; n < GetParam().names_per_day[day]; ++n) {
      matches.push_back(User("NAME", static_cast<int>(day)));
    }
  }
  EXPECT_EQ(NameColours(Generate(matches).colour), GetParam().colours);
}

// The colour moves on with each name, across days too, and stays at 35 once it gets there. The
// first name of a later day then starts again at 31. With {4, 2, 1} the first day takes 31 to 34,
// the second takes 35 twice and the third is back at 31. The case names become part of the test
// names, so they may hold only letters, digits and underscores.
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
  MatchList matches(65545, User("NAME", 0));
  matches.push_back(User("NEXT DAY", 1));
  const std::vector<int> colours = NameColours(Generate(matches).colour);
  // Must stop the test on a mismatch, as the iterator arithmetic below relies on at least five
  // colours.
  ASSERT_EQ(colours.size(), matches.size());
  // Leaves out the first four names (31 to 34) and the one on the next day. Of 65546 colours 65541
  // remain, and all must be 35.
  EXPECT_EQ(std::vector<int>(colours.begin() + 4, colours.end() - 1),
            std::vector<int>(colours.size() - 5, 35));
  EXPECT_EQ(colours.back(), 31);
}

}  // namespace
}  // namespace velomire
