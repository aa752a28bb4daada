// The user file and the birthday selection. The user file holds fixed 1375-byte records; one pass
// over it selects the users whose birthday falls on today or one of the next days, taking each
// one's name and birth date from the record it is looking at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date.h"
#include "platform/mapped_reader.h"
#include "platform/paths.h"
#include "platform/status.h"

namespace velomire {

inline constexpr size_t kUserRecordSize = 1375;
inline constexpr size_t kUserNameOffset = 0;
inline constexpr size_t kUserNameWidth = 25;
inline constexpr size_t kBirthDateOffset = 84;
inline constexpr size_t kBirthDateWidth = 8;

// One selected user. The bytes are kept in place, not as strings of their own: a week of a large
// board lists tens of thousands of users, and a heap block per name would double the list.
struct Match {
  // From 1, in user-file order. 32 bits, so that an entry takes 32 bytes, not 40: a user file
  // of more records (5.9 TB) is refused.
  std::uint32_t record = 0;
  std::array<char, kUserNameWidth> user_name{};
  // How many days from the scan's today the birthday falls, found once by the scan.
  std::uint16_t day = 0;

  // All 25 bytes as stored, padding included.
  std::string_view UserName() const { return {user_name.data(), user_name.size()}; }
};

// A deque, so that the list of a large user file grows without copying itself: a vector would
// hold its old and its new array at once each time it grows.
using MatchList = std::deque<Match>;

// The number of records in a user file of `file_size` bytes: the size over 1375, rounded to
// the nearest whole number (a trailing part of 688 bytes or more counts as a record).
std::uint64_t CountUserRecords(std::uint64_t file_size);

// Whether the birth date "mm-dd-yy" has the month and day of `day` (the year of birth plays no
// part). Month and day are the numbers that characters 1-2 and 4-5 begin with.
bool BirthdayFallsOn(std::string_view birth_date, Date day);

// The days from today that a birthday may fall on, each calendar day once (a window of at most
// 365 days). The scan asks it about every record, so a birth date of two-digit month and day, by
// far the most common, is looked up in a table.
class BirthdayWindow {
 public:
  BirthdayWindow(Date today, int lookahead_days);

  // How many days from today the birthday of `birth_date` ("mm-dd-yy") falls, or -1 when it
  // falls on none of the window's days.
  int DayOf(std::string_view birth_date) const {
    if (birth_date.size() >= 5 && IsDigit(birth_date[0]) && IsDigit(birth_date[1]) &&
        IsDigit(birth_date[3]) && IsDigit(birth_date[4])) {
      const int month = (birth_date[0] - '0') * 10 + (birth_date[1] - '0');
      const int day = (birth_date[3] - '0') * 10 + (birth_date[4] - '0');
      return month <= 12 && day <= 31 ? day_after_[month][day] - 1 : -1;
    }
    return DayOfOtherDate(birth_date);
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  // DayOf for a birth date whose month or day is not two digits, read as numbers.
  int DayOfOtherDate(std::string_view birth_date) const;

  std::vector<Date> days_;
  // By month and day, the day from today plus one; 0 for none, and always for month 0 (a blank
  // or unset birth date).
  std::uint16_t day_after_[13][32] = {};
};

// Fills `matches` with the users whose birthday falls on one of the `lookahead_days` days from
// `today`, in user-file order, each with its record number, name and day. A user file that
// does not exist (or an empty path) holds no records. One that cannot be opened or read, that is
// not a regular file, that holds more records than a match can number, or that becomes shorter
// while it is read, fails and leaves `matches` empty; one that grows is read as it was when the
// scan began. `way` says how its bytes are read; `missing`, when given, is set to whether a user
// file was named and does not exist.
Status ScanUserFile(std::string_view user_file_path, const PathRules& rules, Date today,
                    int lookahead_days, MatchList& matches,
                    MappedReader::Way way = MappedReader::Way::kMapped, bool* missing = nullptr);

}  // namespace velomire
