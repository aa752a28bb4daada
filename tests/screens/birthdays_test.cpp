// The user file and the birthday selection on real user files: record counting with rounding,
// the window across months, years and leap days, chunk boundaries, record numbers past the
// 16-bit range, mapped and read, and what a missing, unreadable or shrinking user file gives.
#include "screens/birthdays.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "demo/bbs_fixture.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr int kWeek = 7;
constexpr MappedReader::Way kWays[] = {MappedReader::Way::kMapped, MappedReader::Way::kRead};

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

TEST_F(UserFileTest, MatchesComeInFileOrderWithNamesAsStoredAndTheirDays) {
  std::string name_with_padding(fixture::kNameWidth, '\0');
  name_with_padding.replace(0, 5, "NULLS");
  const std::string users =
      dir_.Write("users.dat", fixture::UserRecord("FIRST", "06-12-70") +
                                  fixture::UserRecord("NO", "07-12-70") +
                                  fixture::UserRecord("SECOND", "06-12-81") +
                                  fixture::UserRecord(name_with_padding, "06-11-99") +
                                  fixture::UserRecord("A NAME OF EXACTLY 25 CHAR", " 6-16-00"));
  matches_.push_back(Match{99});
  ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_).ok());
  EXPECT_EQ(RecordNumbers(matches_), (std::vector<std::uint64_t>{1, 3, 4, 5}));
  EXPECT_EQ(matches_[0].UserName(), "FIRST                    ");
  EXPECT_EQ(matches_[0].day, 2);
  EXPECT_EQ(matches_[1].UserName(), "SECOND                   ");
  EXPECT_EQ(matches_[2].UserName(), name_with_padding);
  EXPECT_EQ(matches_[2].day, 1);
  EXPECT_EQ(matches_[3].UserName(), "A NAME OF EXACTLY 25 CHAR");
  EXPECT_EQ(matches_[3].day, 6);
}

// The bytes a counted partial record lacks read as blanks, whichever way the file is read.
TEST_F(UserFileTest, TrailingPartialRecordCountsFrom688Bytes) {
  const std::string whole = fixture::UserRecord("WHOLE", "06-12-70");
  const std::string partial = fixture::UserRecord("PARTIAL", "06-12-70");
  const std::string users = dir_.At("users.dat");
  for (const MappedReader::Way way : kWays) {
    test::WriteFile(users, whole + partial.substr(0, 688));
    ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_, way).ok());
    EXPECT_EQ(RecordNumbers(matches_), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(matches_[1].UserName(), "PARTIAL                  ");

    test::WriteFile(users, whole.substr(0, 100) + "06-12-70");
    ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_, way).ok());
    EXPECT_TRUE(matches_.empty());

    test::WriteFile(users, whole + partial.substr(0, 687));
    ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_, way).ok());
    EXPECT_EQ(RecordNumbers(matches_), (std::vector<std::uint64_t>{1}));

    // A partial record that begins in the first 4 MiB chunk and ends in the second.
    std::string nobody;
    for (int record = 0; record < 3050; ++record) nobody += fixture::UserRecord("N", "01-01-70");
    test::WriteFile(users, nobody + partial.substr(0, (4 << 20) + 200 - nobody.size()));
    ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_, way).ok());
    EXPECT_EQ(RecordNumbers(matches_), (std::vector<std::uint64_t>{3051}));
  }
}

// Matches on both sides of the boundaries of chunks of 1 MiB and of the scan's 4 MiB and in the
// records that straddle them (763, 1526, 3051 and 6101), and record numbers past 32767, mapped
// and read.
TEST_F(UserFileTest, EveryRecordIsConsideredAcrossChunksAndPast32767) {
  const std::vector<std::uint64_t> wanted = {1,    762,  763,  764,  1525,  1526,  1527, 3050,
                                             3051, 3052, 6101, 6102, 32767, 32768, 32770};
  const std::string nobody = fixture::UserRecord("NOBODY", "01-01-70");
  const std::string someone = fixture::UserRecord("SOMEONE", "06-13-70");
  std::string bytes;
  bytes.reserve(wanted.back() * fixture::kRecordSize);
  for (std::uint64_t record = 1, next = 0; record <= wanted.back(); ++record) {
    const bool match = record == wanted[next];
    if (match) ++next;
    bytes += match ? someone : nobody;
  }
  const std::string users = dir_.Write("users.dat", bytes);
  for (const MappedReader::Way way : kWays) {
    ASSERT_TRUE(ScanUserFile(users, PathRules(), today_, kWeek, matches_, way).ok());
    EXPECT_EQ(RecordNumbers(matches_), wanted);
    EXPECT_EQ(matches_.back().UserName(), "SOMEONE                  ");
  }
}

TEST_F(UserFileTest, EmptyOrMissingUserFileHoldsNoRecords) {
  dir_.Write("empty.dat", "");
  dir_.Write("plain_file", "x");
  for (const std::string& path :
       {dir_.At("empty.dat"), dir_.At("missing.dat"), dir_.At("no/such/dir/users.dat"),
        dir_.At("plain_file/users.dat"), std::string()}) {
    matches_ = {Match{1}};
    EXPECT_TRUE(ScanUserFile(path, PathRules(), today_, kWeek, matches_).ok()) << path;
    EXPECT_TRUE(matches_.empty()) << path;
  }
}

// A user file that exists but cannot be read is an error, never a BBS without users.
TEST_F(UserFileTest, UnreadableUserFileFails) {
  fs::create_directory(dir_.At("users.dat"));
  std::vector<std::string> paths = {dir_.At("users.dat")};
#ifndef _WIN32
  ASSERT_EQ(mkfifo(dir_.At("fifo.dat").c_str(), 0600), 0);
  paths.push_back(dir_.At("fifo.dat"));
#endif
  for (const std::string& path : paths) {
    matches_ = {Match{1}};
    const Status scanned = ScanUserFile(path, PathRules(), today_, kWeek, matches_);
    EXPECT_FALSE(scanned.ok()) << path;
    EXPECT_EQ(scanned.path(), path);
    EXPECT_TRUE(matches_.empty()) << path;
  }
}

#ifndef _WIN32
// A match numbers its record in 32 bits: a user file of more records is refused before it is
// read, not numbered wrong. The file is sparse, so it takes no room.
TEST_F(UserFileTest, UserFileOfMoreRecordsThanAMatchCanNumberFails) {
  const std::string users = dir_.Write("users.dat", "");
  const off_t size = static_cast<off_t>((std::uint64_t{1} << 32) * kUserRecordSize);
  if (truncate(users.c_str(), size) != 0) GTEST_SKIP() << "this file system holds no such file";
  matches_ = {Match{1}};
  const Status scanned = ScanUserFile(users, PathRules(), today_, kWeek, matches_);
  EXPECT_FALSE(scanned.ok());
  EXPECT_EQ(scanned.reason(), "The user file holds more than 4,294,967,295 records");
  EXPECT_TRUE(matches_.empty());
}
#endif

#ifndef _WIN32  // Windows refuses to cut a file shorter while it is mapped
// Whether this process has a mapping of the file `path`.
bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.size() >= path.size() &&
        line.compare(line.size() - path.size(), path.npos, path) == 0) {
      return true;
    }
  }
  return false;
}

// Another thread cuts the user file to half once the scan has mapped a part of it: the scan
// either finished first with every match, or fails; it never gives the matches of the part that
// was left.
TEST_F(UserFileTest, UserFileCutShorterDuringTheScanFails) {
  constexpr std::uint64_t kRecords = 20000;
  const std::string nobody = fixture::UserRecord("NOBODY", "01-01-70");
  const std::string someone = fixture::UserRecord("SOMEONE", "06-13-70");
  std::string bytes;
  for (std::uint64_t record = 0; record < kRecords; ++record) {
    bytes += record % 100 == 0 ? someone : nobody;
  }
  const std::string users = dir_.At("users.dat");
  int failed = 0;
  for (int run = 0; run < 4; ++run) {
    test::WriteFile(users, bytes);
    std::atomic<bool> scanned_all = false;
    std::thread cutter([&] {
      while (!Mapped(users) && !scanned_all) {
      }
      ASSERT_EQ(truncate(users.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
    });
    const Status scanned = ScanUserFile(users, PathRules(), today_, kWeek, matches_);
    scanned_all = true;
    cutter.join();
    if (scanned.ok()) {
      EXPECT_EQ(matches_.size(), kRecords / 100);
    } else {
      ++failed;
      EXPECT_EQ(scanned.reason(), "The file became shorter while it was read");
      EXPECT_TRUE(matches_.empty());
    }
  }
  RecordProperty("scans_the_cut_came_during", failed);
}
#endif  // _WIN32

#ifndef _WIN32  // on Windows a drive letter is the system's own
TEST_F(UserFileTest, UnmappedDriveFails) {
  matches_ = {Match{1}};
  EXPECT_FALSE(ScanUserFile("q:\\tarquel\\users.dat", PathRules(), today_, kWeek, matches_).ok());
  EXPECT_TRUE(matches_.empty());
}
#endif  // _WIN32

}  // namespace
}  // namespace velomire
