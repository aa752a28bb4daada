#include "screens/birthdays.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/input_file.h"
#include "platform/text.h"

namespace velomire {
namespace {

// Records per read: large enough that the scan runs at the speed of a plain sequential read.
constexpr size_t kRecordsPerBlock = 512;
// CollectMatches reads a record only up to the end of its birth date.
constexpr size_t kCollectedBytes = kBirthDateOffset + kBirthDateWidth;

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

// The bytes a short read left unfilled read as blanks: a counted trailing partial record holds
// blanks beyond the file's end.
void BlankAfter(char* buffer, size_t count, size_t size) {
  std::memset(buffer + count, ' ', size - count);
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
                    int lookahead_days, MatchList& matches) {
  matches.clear();
  if (user_file_path.empty()) return Status();
  InputFile file;
  bool missing = false;
  if (Status opened = file.Open(rules, user_file_path, &missing); !opened.ok()) {
    return missing ? Status() : opened;
  }
  std::uint64_t size = 0;
  if (Status sized = file.Size(size); !sized.ok()) return sized;
  const std::uint64_t record_count = CountUserRecords(size);
  const std::vector<Date> window = WindowDays(today, lookahead_days);
  std::vector<char> block(kRecordsPerBlock * kUserRecordSize);
  for (std::uint64_t first = 1; first <= record_count; first += kRecordsPerBlock) {
    const size_t records =
        static_cast<size_t>(std::min<std::uint64_t>(kRecordsPerBlock, record_count - first + 1));
    Status status;
    const size_t wanted = records * kUserRecordSize;
    const size_t count = file.Read(block.data(), wanted, status);
    if (!status.ok()) {
      matches.clear();
      return status;
    }
    BlankAfter(block.data(), count, wanted);
    for (size_t i = 0; i < records; ++i) {
      const char* record = block.data() + i * kUserRecordSize;
      if (FallsInWindow(std::string_view(record + kBirthDateOffset, kBirthDateWidth), window)) {
        matches.push_back(Match{first + i, {}, {}});
      }
    }
  }
  return Status();
}

Status CollectMatches(std::string_view user_file_path, const PathRules& rules, MatchList& matches) {
  if (matches.empty()) return Status();
  InputFile file;
  if (Status opened = file.Open(rules, user_file_path); !opened.ok()) return opened;
  char record[kCollectedBytes];
  for (Match& match : matches) {
    Status status;
    const size_t count =
        file.ReadAt((match.record - 1) * kUserRecordSize, record, sizeof record, status);
    if (!status.ok()) return status;
    BlankAfter(record, count, sizeof record);
    match.UserName.assign(record + kUserNameOffset, kUserNameWidth);
    match.BirthDate.assign(record + kBirthDateOffset, kBirthDateWidth);
  }
  return Status();
}

}  // namespace velomire
