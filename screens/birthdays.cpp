#include "screens/birthdays.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "platform/text.h"

namespace velomire {
namespace {

// The user file is read in chunks of 4 MiB, the least of the sizes that measured fastest: at
// 3,300,000 records read from the disk, chunks of 1 MiB took 1.6 times the CPU of chunks of 2, 4,
// 8 or 16 MiB, which were alike within the noise (the mapping of a chunk's large folios costs
// less the more of them one call maps); in a file just written, mapped page by page, all sizes
// were alike. A power of two, so that every chunk starts where the system maps without an offset
// inside a page (or, on Windows, inside its 64 KiB granularity).
constexpr size_t kChunkBytes = size_t{4} << 20;

// More days than a year would hold a calendar day twice.
constexpr int kMaxWindowDays = 365;

// The month and day that a birth date "mm-dd-yy" names, as the numbers its characters 1-2 and
// 4-5 begin with. A field shorter than eight bytes gives what it holds.
struct MonthDay {
  double month = 0;
  double day = 0;
};

std::string_view Field(std::string_view text, size_t offset, size_t width) {
  return offset < text.size() ? text.substr(offset, width) : std::string_view{};
}

MonthDay BirthMonthDay(std::string_view birth_date) {
  return {ParseNumber(Field(birth_date, 0, 2)), ParseNumber(Field(birth_date, 3, 2))};
}

// Month 0 is a blank or unset birth date; no calendar day has it, so it never matches.
bool FallsOn(MonthDay birthday, Date day) {
  return birthday.month == day.month && birthday.day == day.day;
}

// The second stage for a record that the window selected for `day`: its name and that day go
// into the match list.
void AddMatch(const char* record, std::uint64_t number, int day, MatchList& matches) {
  Match& match = matches.emplace_back();
  match.record = static_cast<std::uint32_t>(number);
  std::copy_n(record + kUserNameOffset, kUserNameWidth, match.user_name.data());
  match.day = static_cast<std::uint16_t>(day);
}

// Both stages for one record: select it by its birth date, then take it into the match list.
void ScanRecord(std::string_view record, std::uint64_t number, const BirthdayWindow& window,
                MatchList& matches) {
  if (const int day = window.DayOf(record.substr(kBirthDateOffset, kBirthDateWidth)); day >= 0) {
    AddMatch(record.data(), number, day, matches);
  }
}

// How far ahead of the record it looks at the scan asks for a birth date to be fetched. The dates
// lie a record apart, each a memory access of its own that the processor does not foresee across
// pages, and the scan's time in user space was mostly spent waiting for them; asking early lets
// the accesses overlap. Measured at 200,000 records read from the disk, 16 and 32 records ahead
// cut that time by 30 to 45 % against none, 4 and 8 by less. A page not mapped yet is not fetched.
constexpr size_t kFetchAhead = 16 * kUserRecordSize;

// The whole records at the start of `chunk`, each looked at where it lies; takes them off it.
void ScanWholeRecords(std::string_view& chunk, std::uint64_t& number, const BirthdayWindow& window,
                      MatchList& matches) {
  const size_t whole = chunk.size() / kUserRecordSize * kUserRecordSize;
  const char* const begin = chunk.data();
  // From here on the date ahead lies past the chunk: a hint there would do no harm, but pointing
  // past the chunk is not allowed.
  const char* const fetch_end = begin + (whole > kFetchAhead ? whole - kFetchAhead : 0);
  for (const char *record = begin, *end = begin + whole; record != end; record += kUserRecordSize) {
    if (record < fetch_end) __builtin_prefetch(record + kFetchAhead + kBirthDateOffset);
    ++number;
    if (const int day = window.DayOf({record + kBirthDateOffset, kBirthDateWidth}); day >= 0) {
      AddMatch(record, number, day, matches);
    }
  }
  chunk.remove_prefix(whole);
}

// A counted trailing partial record reads as blanks where the file lacks its bytes.
std::string PaddedRecord(std::string_view part) {
  std::string record(part);
  record.resize(kUserRecordSize, ' ');
  return record;
}

Status ScanRecords(InputFile& file, std::uint64_t size, const BirthdayWindow& window,
                   MappedReader::Way way, MatchList& matches) {
  const std::uint64_t record_count = CountUserRecords(size);
  MappedReader reader(file, size, kChunkBytes, way);
  std::uint64_t number = 0;
  // The first part of a record that the previous chunk ended in; the next chunk completes it.
  std::string carried;
  for (;;) {
    std::string_view chunk;
    if (Status read = reader.Next(chunk); !read.ok()) return read;
    if (chunk.empty()) break;
    if (!carried.empty()) {
      const size_t rest = std::min(kUserRecordSize - carried.size(), chunk.size());
      carried.append(chunk.substr(0, rest));
      chunk.remove_prefix(rest);
      if (carried.size() < kUserRecordSize) continue;
      ScanRecord(carried, ++number, window, matches);
      carried.clear();
    }
    ScanWholeRecords(chunk, number, window, matches);
    carried.assign(chunk);
  }
  // What follows the last whole record is one more when it is long enough to count.
  if (!carried.empty() && number < record_count) {
    ScanRecord(PaddedRecord(carried), ++number, window, matches);
  }
  return Status();
}

}  // namespace

BirthdayWindow::BirthdayWindow(Date today, int lookahead_days) {
  for (int offset = 0; offset < std::min(lookahead_days, kMaxWindowDays); ++offset) {
    const Date day = AddDays(today, offset);
    days_.push_back(day);
    day_after_[day.month][day.day] = static_cast<std::uint16_t>(offset + 1);
  }
}

int BirthdayWindow::DayOfOtherDate(std::string_view birth_date) const {
  const MonthDay birthday = BirthMonthDay(birth_date);
  if (birthday.month == 0) return -1;
  const auto found =
      std::find_if(days_.begin(), days_.end(), [&](Date day) { return FallsOn(birthday, day); });
  return found == days_.end() ? -1 : static_cast<int>(found - days_.begin());
}

std::uint64_t CountUserRecords(std::uint64_t file_size) {
  const std::uint64_t whole = file_size / kUserRecordSize;
  return file_size % kUserRecordSize >= (kUserRecordSize + 1) / 2 ? whole + 1 : whole;
}

bool BirthdayFallsOn(std::string_view birth_date, Date day) {
  return FallsOn(BirthMonthDay(birth_date), day);
}

Status ScanUserFile(std::string_view user_file_path, const PathRules& rules, Date today,
                    int lookahead_days, MatchList& matches, MappedReader::Way way, bool* missing) {
  matches.clear();
  if (missing != nullptr) *missing = false;
  if (user_file_path.empty()) return Status();
  InputFile file;
  if (Status opened = file.Open(rules, user_file_path); !opened.ok()) {
    if (!opened.IsNotFound()) return opened;
    if (missing != nullptr) *missing = true;
    return Status();
  }
  const std::uint64_t size = file.opened_size();
  if (CountUserRecords(size) > std::numeric_limits<decltype(Match::record)>::max()) {
    return Status::Error(file.shown_path(), "The user file holds more than 4,294,967,295 records");
  }
  Status scanned = ScanRecords(file, size, BirthdayWindow(today, lookahead_days), way, matches);
  // Matches taken from a file that failed under the scan are not to be trusted.
  if (!scanned.ok()) matches.clear();
  return scanned;
}

}  // namespace velomire
