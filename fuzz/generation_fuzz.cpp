// Fuzz target for a whole generation: any bytes as the user file, at any date, with any BBS
// names and switches. Each screen file must be the header lines and then the day blocks of the
// users whose birthday falls in the week, every line ending in CR LF, every plain name line 28
// bytes, the colour file line for line the plain one with its colours, the bulletin equal to
// the HELLO screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/generation.h"
#include "app/program_state.h"
#include "demo/temp_dir.h"
#include "fuzz/fuzz_support.h"
#include "platform/date.h"

// What the screens must hold is worked out here from the user file's bytes, with a calendar,
// number reading and colours of this file's own: a fault in the program's versions of them would
// otherwise be in the expectation too.
namespace velomire::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr Date kFirstDay{1901, 1, 1};
constexpr int kWeek = 7;
constexpr size_t kRecordSize = 1375;
constexpr size_t kNameWidth = 25;  // the user name, at the start of the record
constexpr size_t kBirthDateOffset = 84;
constexpr size_t kNameLineSize = 3 + kNameWidth;
constexpr int kRed = 31, kGreen = 32, kYellow = 33, kCyan = 36;

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Date NextDay(Date date) {
  constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int days = date.month == 2 && IsLeapYear(date.year) ? 29 : kMonthDays[date.month - 1];
  if (++date.day <= days) return date;
  date.day = 1;
  if (++date.month <= 12) return date;
  date.month = 1;
  ++date.year;
  return date;
}

std::string TwoDigits(int number) {
  return {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
}

// "Jun-12".
std::string DayLabel(Date date) {
  constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return kMonths[date.month - 1] + ("-" + TwoDigits(date.day));
}

// "Jun-10-96".
std::string HeaderDate(Date date) { return DayLabel(date) + "-" + TwoDigits(date.year % 100); }

std::string Colour(int code) { return "\x1b[1;" + std::to_string(code) + "m"; }

// The number a two-byte field of a birth date begins with: blanks skipped, a sign, digits and a
// fraction, the way the program reads every number. -1 for a number no month or day can have (one
// below zero, or with a fraction).
int FieldNumber(std::string_view field) {
  size_t at = field.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  const bool negative = field[at] == '-';
  if (field[at] == '+' || field[at] == '-') ++at;
  int number = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
    number = number * 10 + (field[at] - '0');
  }
  if (at < field.size() && field[at] == '.') {
    for (++at; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
      if (field[at] != '0') return -1;
    }
  }
  return negative && number != 0 ? -1 : number;
}

// Whether the birth date "mm-dd-yy" at the start of `birth_date` has the month and day of `day`.
bool BornOn(std::string_view birth_date, Date day) {
  return FieldNumber(birth_date.substr(0, 2)) == day.month &&
         FieldNumber(birth_date.substr(3, 2)) == day.day;
}

struct DayBlock {
  std::string label;
  std::vector<std::string> names;
};

// Names as the BBS configuration reader delivers them: never with a line end inside.
std::string ConfigurationText(std::string_view bytes) {
  std::string text(bytes);
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

// The days that have birthdays, with the names of their users in user-file order, taken
// straight from the records of `users`. A trailing part of half a record or more counts as a
// record, the bytes it lacks read as blanks.
std::vector<DayBlock> ExpectedDays(std::string_view users, Date today) {
  const size_t records = (users.size() + kRecordSize / 2) / kRecordSize;
  std::string padded(users);
  padded.resize(records * kRecordSize, ' ');
  std::vector<DayBlock> days;
  Date day = today;
  for (int offset = 0; offset < kWeek; ++offset, day = NextDay(day)) {
    DayBlock block{DayLabel(day), {}};
    for (size_t r = 0; r < records; ++r) {
      const std::string_view record = std::string_view(padded).substr(r * kRecordSize, kRecordSize);
      if (BornOn(record.substr(kBirthDateOffset), day)) {
        block.names.emplace_back(record.substr(0, kNameWidth));
      }
    }
    if (!block.names.empty()) days.push_back(std::move(block));
  }
  return days;
}

// Walks a plain file and its colour file together, line by line.
class ScreenReader {
 public:
  ScreenReader(std::string_view plain, std::string_view colour) : plain_(plain), colour_(colour) {}

  bool AtEnd() const { return plain_.empty() && colour_.empty(); }
  bool PlainStartsWith(std::string_view text) const { return plain_.starts_with(text); }

  void Expect(std::string_view plain, std::string_view colour) {
    Require(TakeLine(plain_, plain), "plain line expected: " + Shown(plain));
    Require(TakeLine(colour_, colour), "colour line expected: " + Shown(colour));
  }

  // A line of `size` bytes of any kind in the plain file.
  std::string TakeFixed(size_t size) {
    Require(
        plain_.size() >= size + 2 && plain_.substr(size, 2) == "\r\n",
        "a line of " + std::to_string(size) + " bytes expected: " + Shown(plain_.substr(0, 40)));
    std::string line(plain_.substr(0, size));
    plain_.remove_prefix(size + 2);
    return line;
  }

  void ExpectColour(std::string_view colour) {
    Require(TakeLine(colour_, colour), "colour line expected: " + Shown(colour));
  }

 private:
  static bool TakeLine(std::string_view& rest, std::string_view line) {
    if (!rest.starts_with(line) || rest.substr(line.size(), 2) != "\r\n") return false;
    rest.remove_prefix(line.size() + 2);
    return true;
  }

  std::string_view plain_;
  std::string_view colour_;
};

// Header lines, then the week's blocks, each name in its colour: the index runs from 1 through
// the names and goes back to 1 at the start of a day once past 5; past 5 a name keeps the colour
// of the one before.
void RequireScreen(std::string_view plain, std::string_view colour, const ProgramState& state,
                   Date today, const std::vector<DayBlock>& days) {
  ScreenReader reader(plain, colour);
  const BbsInfo& bbs = state.bbs;
  reader.Expect(bbs.BBSName, Colour(kGreen) + bbs.BBSName);
  const std::string names = bbs.SysopFirst + " " + bbs.SysopLast;
  reader.Expect("Sysop: " + names, Colour(kCyan) + "Sysop: " + Colour(kGreen) + names);
  const std::string week = "Birthdays coming up this week! (" + HeaderDate(today) + ")";
  reader.Expect(week, Colour(kYellow) + week);
  if (days.empty()) {
    reader.Expect(" ", " ");
    const std::string none = "No birthdays coming up this week!";
    reader.Expect(none, Colour(kRed) + none);
  }
  int index = 1;
  std::string name_colour;
  for (const DayBlock& day : days) {
    if (index > 5) index = 1;
    reader.Expect(" ", " ");
    reader.Expect(day.label, Colour(kCyan) + day.label);
    for (const std::string& name : day.names) {
      if (index <= 5) name_colour = Colour(kRed - 1 + index);
      ++index;
      Require(reader.TakeFixed(kNameLineSize) == "   " + name, "name line " + Shown(name));
      reader.ExpectColour("   " + name_colour + name);
    }
  }
  Require(reader.AtEnd(), "the screen goes on after the week's blocks");
}

}  // namespace
}  // namespace velomire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace velomire;
  using namespace velomire::fuzz;
  // A directory of this process's own for the user file and the screens, removed at exit.
  static const fixture::TempDir scratch;
  FuzzInput input(data, size);
  const int low = input.Byte();
  const int day_number = low | input.Byte() << 8;
  Date today = kFirstDay;
  for (int day = 0; day < day_number; ++day) today = NextDay(today);
  const std::uint8_t switches = input.Byte();

  ProgramState state;
  state.settings.Hello = (switches & 1) ? -1 : 0;
  state.settings.Bulletin = (switches & 2) ? -1 : 0;
  state.settings.HelloScreen = scratch.At("hello1");
  state.settings.BulletinScreen = scratch.At("bday");
  state.bbs.BBSName = ConfigurationText(input.Part());
  state.bbs.SysopFirst = ConfigurationText(input.Part());
  state.bbs.SysopLast = ConfigurationText(input.Part());
  state.bbs.UserFilePath = scratch.At("users.dat");
  state.today = [today] { return today; };
  const std::string_view users = input.Rest();
  fixture::WriteFile(state.bbs.UserFilePath, users);
  for (const char* name : {"hello1", "hello1c", "bday", "bdayc"}) fs::remove(scratch.At(name));

  GeneratedScreens generated;
  const Status status = GenerateScreens(state, state.Paths(), generated);
  Require(status.ok(), "the generation failed: " + status.ToString());
  const std::vector<DayBlock> days = ExpectedDays(users, today);
  std::string plains[2];
  std::string colours[2];
  const std::string targets[2] = {state.settings.HelloScreen, state.settings.BulletinScreen};
  for (int screen = 0; screen < 2; ++screen) {
    if (!((switches >> screen) & 1)) {
      Require(!fs::exists(targets[screen]) && !fs::exists(targets[screen] + "c"),
              "a screen that is off was written");
      continue;
    }
    plains[screen] = fixture::ReadFile(targets[screen]);
    colours[screen] = fixture::ReadFile(targets[screen] + "c");
    RequireScreen(plains[screen], colours[screen], state, today, days);
  }
  if ((switches & 3) == 3) {
    Require(plains[0] == plains[1] && colours[0] == colours[1], "the bulletin differs from HELLO");
  }
  const auto entries = std::distance(fs::directory_iterator(scratch.At("")), {});
  Require(entries == 1 + 2 * ((switches & 1) + ((switches >> 1) & 1)),
          "files beyond the user file and the screens were left behind");
  return 0;
}
