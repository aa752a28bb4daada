// The user file and the birthday selection on real user files: record counting with rounding,
// the window across months, years and leap days, block boundaries, record numbers past the
// 16-bit range, and what a missing or unreadable user file gives.
#include "screens/birthdays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr int kWeek = 7;

std::vector<std::uint64_t> RecordNumbers(const MatchList& matches) {
  std::vector<std::uint64_t> numbers;
  for (const Match& match : matches) numbers.push_back(match.record);
  return numbers;
}

TEST(CountUserRecordsTest, RoundsToTheNearestRecord) {
  const struct {
    std::uint64_t size;
    std::uint64_t records;
  } cases[] = {{0, 0},
               {687, 0},
               {688, 1},
               {1375, 1},
               {13750 + 687, 10},
               {13750 + 700, 11},
               {13750 + 1374, 11},
               {32768ull * 1375, 32768}};
  for (const auto& c : cases) EXPECT_EQ(CountUserRecords(c.size), c.records) << c.size;
}

TEST(BirthdayFallsOnTest, MonthAndDayAreTheLeadingNumbersOfTheirFields) {
  const Date june12th{1996, 6, 12};
  const struct {
    const char* birth_date;
    bool falls_on;
  } cases[] = {
      {"06-12-70", true},  {" 6-12-70", true},  {"06-12", true},     {"6-12-70", false},
      {"06-12-xx", true},  {"06/12/70", true},  {"06-13-70", false}, {"07-12-70", false},
      {"00-12-70", false}, {"        ", false}, {"", false},         {"06", false},
      {"+6-12-70", true},  {"6.-12-70", true},  {"06-1.-70", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BirthdayFallsOn(c.birth_date, june12th), c.falls_on) << '"' << c.birth_date << '"';
  }
}

struct WindowCase {
  Date today;
  const char* birth_date;
  bool selected;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
  *out << c.today.year << '-' << c.today.month << '-' << c.today.day << " \"" << c.birth_date
       << "\" " << (c.selected ? "selected" : "not selected");
}

class WindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowTest, SelectsTheSevenDaysFromToday) {
  TempDir dir;
  const std::string users =
      dir.Write("users.dat", fixture::UserRecord("NO DATE", "        ") +
                                 fixture::UserRecord("USER", GetParam().birth_date));
  MatchList matches;
  ASSERT_TRUE(ScanUserFile(users, PathRules(), GetParam().today, kWeek, matches).ok());
  EXPECT_EQ(RecordNumbers(matches),
            GetParam().selected ? std::vector<std::uint64_t>{2} : std::vector<std::uint64_t>{})
      << GetParam().birth_date;
}

constexpr Date kDecember28th{2023, 12, 28};
constexpr Date kLeapFebruary25th{2024, 2, 25};
constexpr Date kFebruary25th{2023, 2, 25};
constexpr Date kJune10th{1996, 6, 10};
constexpr Date kMarch15th{2001, 3, 15};

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTest,
    ::testing::Values(
        WindowCase{kDecember28th, "12-28-70", true}, WindowCase{kDecember28th, "12-31-70", true},
        WindowCase{kDecember28th, "01-01-64", true}, WindowCase{kDecember28th, "01-03-64", true},
        WindowCase{kDecember28th, "12-27-70", false}, WindowCase{kDecember28th, "01-04-64", false},
        WindowCase{kLeapFebruary25th, "02-29-72", true},
        WindowCase{kLeapFebruary25th, "03-02-72", true},
        WindowCase{kLeapFebruary25th, "03-03-72", false},
        WindowCase{kFebruary25th, "02-29-72", false}, WindowCase{kFebruary25th, "03-03-72", true},
        WindowCase{kFebruary25th, "03-04-72", false}, WindowCase{kJune10th, "06-10-50", true},
        WindowCase{kJune10th, "06-16-50", true}, WindowCase{kJune10th, "06-17-50", false},
        WindowCase{kJune10th, "06-09-50", false}, WindowCase{kJune10th, "        ", false},
        WindowCase{kJune10th, "00-00-00", false}, WindowCase{kJune10th, "13-10-50", false},
        WindowCase{kJune10th, "xx-xx-xx", false}, WindowCase{kMarch15th, "03-15-20", true},
        WindowCase{kMarch15th, "03-15-99", true}, WindowCase{kMarch15th, "03-15-  ", true}));

class UserFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  MatchList matches_;
  const Date today_{1996, 6, 10};
};

TEST_F(UserFileTest, MatchesComeInFileOrderWithNamesAndDatesAsStored) {
  std::string name_with_padding(kUserNameWidth, '\0');
  name_with_padding.replace(0, 5, "NULLS");
  const std::string users =
      dir_.Write("users.dat", fixture::UserRecord("FIRST", "06-12-70") +
                                  fixture::UserRecord("NO", "07-12-70") +
                                  fixture::UserRecord("SECOND", "06-12-81") +
                                  fixture::UserRecord(name_with_padding, "06-11-99") +
                                  fixture::UserRecord("A NAME OF EXACTLY 25 CHAR", " 6-16-00"));
  matches_.push_back(Match{99, "stale", "stale"});
  ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_).ok());
  EXPECT_EQ(RecordNumbers(matches_), (std::vector<std::uint64_t>{1, 3, 4, 5}));
  EXPECT_EQ(matches_[0].UserName, "FIRST                    ");
  EXPECT_EQ(matches_[0].BirthDate, "06-12-70");
  EXPECT_EQ(matches_[1].UserName, "SECOND                   ");
  EXPECT_EQ(matches_[2].UserName, name_with_padding);
  EXPECT_EQ(matches_[2].BirthDate, "06-11-99");
  EXPECT_EQ(matches_[3].UserName, "A NAME OF EXACTLY 25 CHAR");
  EXPECT_EQ(matches_[3].BirthDate, " 6-16-00");
}

TEST_F(UserFileTest, TrailingPartialRecordCountsFrom688Bytes) {
  const std::string whole = fixture::UserRecord("WHOLE", "06-12-70");
  const std::string partial = fixture::UserRecord("PARTIAL", "06-12-70");
  const std::string users = dir_.At("users.dat");

  test::WriteFile(users, whole + partial.substr(0, 688));
  ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_).ok());
  EXPECT_EQ(RecordNumbers(matches_), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(matches_[1].UserName, "PARTIAL                  ");

  test::WriteFile(users, whole + partial.substr(0, 687));
  ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_).ok());
  EXPECT_EQ(RecordNumbers(matches_), (std::vector<std::uint64_t>{1}));
}

// Matches on both sides of the scan's block boundaries, and record numbers past 32767.
TEST_F(UserFileTest, EveryRecordIsConsideredAcrossBlocksAndPast32767) {
  const std::vector<std::uint64_t> wanted = {1, 511, 512, 513, 1024, 1025, 32767, 32768, 32770};
  const std::string nobody = fixture::UserRecord("NOBODY", "01-01-70");
  const std::string someone = fixture::UserRecord("SOMEONE", "06-13-70");
  std::string bytes;
  bytes.reserve(wanted.back() * kUserRecordSize);
  for (std::uint64_t record = 1, next = 0; record <= wanted.back(); ++record) {
    const bool match = record == wanted[next];
    if (match) ++next;
    bytes += match ? someone : nobody;
  }
  const std::string users = dir_.Write("users.dat", bytes);
  ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_).ok());
  EXPECT_EQ(RecordNumbers(matches_), wanted);
  EXPECT_EQ(matches_.back().UserName, "SOMEONE                  ");
}

TEST_F(UserFileTest, EmptyOrMissingUserFileHoldsNoRecords) {
  dir_.Write("empty.dat", "");
  dir_.Write("plain_file", "x");
  for (const std::string& path :
       {dir_.At("empty.dat"), dir_.At("missing.dat"), dir_.At("no/such/dir/users.dat"),
        dir_.At("plain_file/users.dat"), std::string()}) {
    matches_ = {Match{1, "stale", "stale"}};
    EXPECT_TRUE(ScanUserFile(path, PathRules(), today_, kWeek, matches_).ok()) << path;
    EXPECT_TRUE(matches_.empty()) << path;
  }
}

TEST_F(UserFileTest, UnreadableUserFileFails) {
  fs::create_directory(dir_.At("users.dat"));
  matches_ = {Match{1, "stale", "stale"}};
  const Status scanned = ScanUserFile(dir_.At("users.dat"), PathRules(), today_, kWeek, matches_);
  EXPECT_FALSE(scanned.ok());
  EXPECT_EQ(scanned.path(), dir_.At("users.dat"));
  EXPECT_TRUE(matches_.empty());
}

#ifndef _WIN32  // on Windows a drive letter is the system's own
TEST_F(UserFileTest, UnmappedDriveFails) {
  matches_ = {Match{1, "stale", "stale"}};
  EXPECT_FALSE(ScanUserFile("q:\\tarquel\\users.dat", PathRules(), today_, kWeek, matches_).ok());
  EXPECT_TRUE(matches_.empty());
}
#endif  // _WIN32

}  // namespace
}  // namespace velomire
