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
#include "screens/birthdays.h"
#include "screens/screen_writer.h"

namespace velomire::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr Date kFirstDay{1901, 1, 1};
constexpr int kRed = 31, kGreen = 32, kYellow = 33, kCyan = 36;
constexpr size_t kNameLineSize = 3 + kUserNameWidth;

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
// straight from the records of `users`.
std::vector<DayBlock> ExpectedDays(std::string_view users, Date today) {
  std::vector<DayBlock> days;
  const std::uint64_t records = CountUserRecords(users.size());
  for (int offset = 0; offset < kLookaheadDays; ++offset) {
    const Date day = AddDays(today, offset);
    DayBlock block{FormatDayLabel(day), {}};
    for (std::uint64_t r = 0; r < records; ++r) {
      const std::string_view record = users.substr(r * kUserRecordSize, kUserRecordSize);
      if (BirthdayFallsOn(record.substr(kBirthDateOffset, kBirthDateWidth), day)) {
        block.names.emplace_back(record.substr(kUserNameOffset, kUserNameWidth));
      }
    }
    if (!block.names.empty()) days.push_back(std::move(block));
  }
  return days;
}

// Walks a plain file and its colour file together, line by line.
class ScreenReader {
 public:
  ScreenReader(std::string_view plain, std::string_view colour, const AnsiPalette& palette)
      : plain_(plain), colour_(colour), palette_(palette) {}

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

  const std::string& Colour(int code) const { return palette_[code]; }

 private:
  static bool TakeLine(std::string_view& rest, std::string_view line) {
    if (!rest.starts_with(line) || rest.substr(line.size(), 2) != "\r\n") return false;
    rest.remove_prefix(line.size() + 2);
    return true;
  }

  std::string_view plain_;
  std::string_view colour_;
  const AnsiPalette& palette_;
};

// Header lines, then the week's blocks, each name in its colour: the index runs from 1 through
// the names and goes back to 1 at the start of a day once past 5; past 5 a name keeps the colour
// of the one before.
void RequireScreen(std::string_view plain, std::string_view colour, const ProgramState& state,
                   Date today, const std::vector<DayBlock>& days) {
  const AnsiPalette palette = BuildPalette();
  ScreenReader reader(plain, colour, palette);
  const BbsInfo& bbs = state.bbs;
  reader.Expect(bbs.BBSName, reader.Colour(kGreen) + bbs.BBSName);
  const std::string names = bbs.SysopFirst + " " + bbs.SysopLast;
  reader.Expect("Sysop: " + names,
                reader.Colour(kCyan) + "Sysop: " + reader.Colour(kGreen) + names);
  const std::string week = "Birthdays coming up this week! (" + FormatHeaderDate(today) + ")";
  reader.Expect(week, reader.Colour(kYellow) + week);
  if (days.empty()) {
    reader.Expect(" ", " ");
    const std::string none = "No birthdays coming up this week!";
    reader.Expect(none, reader.Colour(kRed) + none);
  }
  int index = 1;
  std::string name_colour;
  for (const DayBlock& day : days) {
    if (index > 5) index = 1;
    reader.Expect(" ", " ");
    reader.Expect(day.label, reader.Colour(kCyan) + day.label);
    for (const std::string& name : day.names) {
      if (index <= 5) name_colour = reader.Colour(kRed - 1 + index);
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
  const Date today = AddDays(kFirstDay, day_number);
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
  const Status status = GenerateScreens(state, generated);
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
