#include "screens/birthdays.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "platform/text.h"

namespace velomire {
namespace {

// Records per chunk of the user file: about 1 MiB, enough that mapping it costs little per record,
// small enough that the run's memory stays near that of a program that reads nothing.
constexpr size_t kRecordsPerChunk = 762;

// The month and day that a birth date "mm-dd-yy" names, as the numbers its characters 1-2 and
// 4-5 begin with. A field shorter than eight bytes gives what it holds.
struct MonthDay {
  double month = 0;
  double day = 0;
};

std::string_view Field(std::string_view text, size_t offset, size_t width) {
  return offset < text.size() ? text.substr(offset, width) : std::string_view{};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number a field of the birth date begins with. Two digits, by far the most common field,
// are read directly, since the scan does this for every record; anything else goes through
// ParseNumber.
double FieldNumber(std::string_view field) {
  if (field.size() == 2 && IsDigit(field[0]) && IsDigit(field[1])) {
    return (field[0] - '0') * 10 + (field[1] - '0');
  }
  return ParseNumber(field);
}

MonthDay BirthMonthDay(std::string_view birth_date) {
  return {FieldNumber(Field(birth_date, 0, 2)), FieldNumber(Field(birth_date, 3, 2))};
}

// Month 0 is a blank or unset birth date; no calendar day has it, so it never matches.
bool FallsOn(MonthDay birthday, Date day) {
  return birthday.month == day.month && birthday.day == day.day;
}

std::vector<Date> WindowDays(Date today, int lookahead_days) {
  std::vector<Date> days;
  for (int offset = 0; offset < lookahead_days; ++offset) days.push_back(AddDays(today, offset));
  return days;
}

bool FallsInWindow(std::string_view birth_date, const std::vector<Date>& window) {
  const MonthDay birthday = BirthMonthDay(birth_date);
  if (birthday.month == 0) return false;
  return std::any_of(window.begin(), window.end(),
                     [&](Date day) { return FallsOn(birthday, day); });
}

// The two stages for one record: select it by its birth date, then take its name and birth
// date into the match list.
void ScanRecord(std::string_view record, std::uint64_t number, const std::vector<Date>& window,
                MatchList& matches) {
  if (!FallsInWindow(record.substr(kBirthDateOffset, kBirthDateWidth), window)) return;
  matches.push_back(Match{number, std::string(record.substr(kUserNameOffset, kUserNameWidth)),
                          std::string(record.substr(kBirthDateOffset, kBirthDateWidth))});
}

// A counted trailing partial record reads as blanks where the file lacks its bytes.
std::string PaddedRecord(std::string_view part) {
  std::string record(part);
  record.resize(kUserRecordSize, ' ');
  return record;
}

Status ScanRecords(InputFile& file, std::uint64_t size, const std::vector<Date>& window,
                   MappedReader::Way way, MatchList& matches) {
  const std::uint64_t record_count = CountUserRecords(size);
  MappedReader reader(file, size, kRecordsPerChunk * kUserRecordSize, way);
  std::uint64_t number = 0;
  for (;;) {
    std::string_view chunk;
    if (Status read = reader.Next(chunk); !read.ok()) return read;
    if (chunk.empty()) return Status();
    for (; chunk.size() >= kUserRecordSize; chunk.remove_prefix(kUserRecordSize)) {
      ScanRecord(chunk.substr(0, kUserRecordSize), ++number, window, matches);
    }
    // Chunks hold whole records, so only the last can end in a part of one.
    if (!chunk.empty() && number < record_count) {
      ScanRecord(PaddedRecord(chunk), ++number, window, matches);
    }
  }
}

}  // namespace

std::uint64_t CountUserRecords(std::uint64_t file_size) {
  const std::uint64_t whole = file_size / kUserRecordSize;
  return file_size % kUserRecordSize >= (kUserRecordSize + 1) / 2 ? whole + 1 : whole;
}

bool BirthdayFallsOn(std::string_view birth_date, Date day) {
  return FallsOn(BirthMonthDay(birth_date), day);
}

Status ScanUserFile(std::string_view user_file_path, const PathRules& rules, Date today,
                    int lookahead_days, MatchList& matches, MappedReader::Way way) {
  matches.clear();
  if (user_file_path.empty()) return Status();
  InputFile file;
  if (Status opened = file.Open(rules, user_file_path); !opened.ok()) {
    return opened.IsNotFound() ? Status() : opened;
  }
  std::uint64_t size = 0;
  if (Status sized = file.Size(size); !sized.ok()) return sized;
  const Status scanned = ScanRecords(file, size, WindowDays(today, lookahead_days), way, matches);
  // Matches taken from a file that failed under the scan are not to be trusted.
  if (!scanned.ok()) matches.clear();
  return scanned;
}

}  // namespace velomire
