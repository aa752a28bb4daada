#include "screens/screen_writer.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace velomire {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNoBirthdays = "No birthdays coming up this week!";
constexpr std::string_view kNameIndent = "   ";
constexpr int kRed = 31, kGreen = 32, kYellow = 33, kCyan = 36;
constexpr std::int16_t kNameColourCount = 5;

// Palette slot of a code: 30 to 37 first, then 40 to 47; -1 for any other code.
int PaletteSlot(int code) {
  if (code >= 30 && code <= 37) return code - 30;
  if (code >= 40 && code <= 47) return code - 40 + 8;
  return -1;
}

// Both texts of a screen get the same line; the colour text's version carries the sequences.
void WriteLine(ScreenTexts& texts, std::string_view plain, std::string_view colour) {
  texts.plain.append(plain);
  texts.plain.append(kLineEnd);
  texts.colour.append(colour);
  texts.colour.append(kLineEnd);
}

}  // namespace

const std::string& AnsiPalette::operator[](int code) const {
  static const std::string kNone;
  const int slot = PaletteSlot(code);
  return slot < 0 ? kNone : entries_[static_cast<size_t>(slot)];
}

AnsiPalette BuildPalette() {
  AnsiPalette palette;
  for (int base : {30, 40}) {
    for (int code = base; code < base + 8; ++code) {
      palette.entries_[static_cast<size_t>(PaletteSlot(code))] =
          "\x1b[1;" + std::to_string(code) + "m";
    }
  }
  return palette;
}

void WriteScreenHeaders(const BbsInfo& bbs, bool no_matches, const AnsiPalette& palette, Date today,
                        ScreenTexts& texts) {
  WriteLine(texts, bbs.BBSName, palette[kGreen] + bbs.BBSName);
  const std::string sysop = "Sysop: ";
  const std::string name = bbs.SysopFirst + " " + bbs.SysopLast;
  WriteLine(texts, sysop + name, palette[kCyan] + sysop + palette[kGreen] + name);
  const std::string week = "Birthdays coming up this week! (" + FormatHeaderDate(today) + ")";
  WriteLine(texts, week, palette[kYellow] + week);
  if (!no_matches) return;
  WriteLine(texts, " ", " ");
  WriteLine(texts, kNoBirthdays, palette[kRed] + std::string(kNoBirthdays));
}

void WriteDayList(const MatchList& matches, int lookahead_days, const AnsiPalette& palette,
                  Date today, ScreenTexts& texts) {
  if (matches.empty()) return;
  // Which of the five name colours the next name gets, 1 to 5; past 5 a name keeps the colour of
  // the one before, until the next day starts again at 1.
  std::int16_t index = 1;
  std::string name_colour;
  for (int offset = 0; offset < lookahead_days; ++offset) {
    const Date day = AddDays(today, offset);
    bool started = false;
    if (index > kNameColourCount) index = 1;
    const std::string label = FormatDayLabel(day);
    for (const Match& match : matches) {
      if (!BirthdayFallsOn(match.BirthDate(), day)) continue;
      // Indexes past 5 keep the colour of the name before; the index stops short of wrapping
      // round to the colours within one long day.
      if (index >= 1 && index <= kNameColourCount) name_colour = palette[kRed - 1 + index];
      if (index < std::numeric_limits<std::int16_t>::max()) ++index;
      if (!started) {
        WriteLine(texts, " ", " ");
        WriteLine(texts, label, palette[kCyan] + label);
      }
      const std::string line = std::string(kNameIndent).append(match.UserName());
      WriteLine(texts, line, std::string(kNameIndent).append(name_colour).append(match.UserName()));
      started = true;
    }
  }
}

ScreenTexts MakeScreenTexts(const BbsInfo& bbs, const MatchList& matches, int lookahead_days,
                            const AnsiPalette& palette, Date today) {
  ScreenTexts texts;
  WriteScreenHeaders(bbs, matches.empty(), palette, today, texts);
  WriteDayList(matches, lookahead_days, palette, today, texts);
  return texts;
}

std::string ColourPath(const std::string& plain_path) { return plain_path + "c"; }

std::vector<ScreenFile> ScreenTargets(const Settings& settings) {
  std::vector<ScreenFile> files;
  for (const auto& [on, path] : {std::pair{settings.Hello != 0, &settings.HelloScreen},
                                 std::pair{settings.Bulletin != 0, &settings.BulletinScreen}}) {
    if (!on) continue;
    files.push_back({*path, false});
    files.push_back({ColourPath(*path), true});
  }
  return files;
}

}  // namespace velomire
