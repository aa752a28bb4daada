#include "screens/screen_writer.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace velomire {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNoBirthdays = "No birthdays coming up this week!";
constexpr std::string_view kNameIndent = "   ";
constexpr int kRed = 31, kGreen = 32, kYellow = 33, kCyan = 36;
constexpr size_t kNameColourCount = 5;

constexpr std::string_view kBlankLine = " \r\n";
constexpr size_t kNameLineSize = kNameIndent.size() + kUserNameWidth + kLineEnd.size();

// A day of the list: how many names it has, and the colour index its first name gets.
struct DayBlock {
  Date day;
  size_t names = 0;
  size_t first_index = 1;
};

// The colour of the `k`-th name of a day whose first name has colour index `first_index` (1 to
// 5), from 0 for the first colour: the index goes up by one a name, and the names past the fifth
// colour keep the fifth.
size_t NameColourIndex(size_t first_index, size_t k) {
  return std::min(first_index + k, kNameColourCount) - 1;
}

// What comes before a name in the colour text, for each of the five name colours in turn (red
// first): the indent and the colour's sequence.
std::array<std::string, kNameColourCount> NameTints(const AnsiPalette& palette) {
  std::array<std::string, kNameColourCount> tints;
  for (size_t index = 0; index < kNameColourCount; ++index) {
    tints[index] = std::string(kNameIndent) + palette[kRed + static_cast<int>(index)];
  }
  return tints;
}

// A name's line with its indent and line end in place, for the name to be copied into: each text
// takes a name's line in one piece.
std::array<char, kNameLineSize> NameLine() {
  std::array<char, kNameLineSize> line{};
  std::copy(kNameIndent.begin(), kNameIndent.end(), line.begin());
  std::copy(kLineEnd.begin(), kLineEnd.end(), line.end() - kLineEnd.size());
  return line;
}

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
  const std::array<std::string, kNameColourCount> tints = NameTints(palette);
  std::array<char, kNameLineSize> line = NameLine();
  // The days' sizes first, from the day the scan found for each match, so that each text grows
  // only once.
  std::vector<DayBlock> days;
  for (int offset = 0; offset < lookahead_days; ++offset) days.push_back({AddDays(today, offset)});
  for (const Match& match : matches) {
    if (match.day < days.size()) ++days[match.day].names;
  }
  // Which of the five name colours the next name gets, 1 to 5; past 5 a name keeps the colour of
  // the one before, until the next day starts again at 1.
  size_t index = 1;
  size_t plain_size = texts.plain.size(), colour_size = texts.colour.size();
  for (DayBlock& day : days) {
    if (index > kNameColourCount) index = 1;
    day.first_index = index;
    index += day.names;
    if (day.names == 0) continue;
    const size_t label = FormatDayLabel(day.day).size() + kLineEnd.size();
    plain_size += kBlankLine.size() + label + day.names * kNameLineSize;
    // The colour text's lines have a tint, which holds the indent, in its place.
    colour_size += kBlankLine.size() + palette[kCyan].size() + label +
                   day.names * (kNameLineSize - kNameIndent.size());
    for (size_t k = 0; k < day.names; ++k) {
      colour_size += tints[NameColourIndex(day.first_index, k)].size();
    }
  }
  texts.plain.reserve(plain_size);
  texts.colour.reserve(colour_size);
  for (size_t offset = 0; offset < days.size(); ++offset) {
    const DayBlock& day = days[offset];
    if (day.names == 0) continue;
    const std::string label = FormatDayLabel(day.day);
    WriteLine(texts, " ", " ");
    WriteLine(texts, label, palette[kCyan] + label);
    size_t k = 0;
    for (const Match& match : matches) {
      if (match.day != offset) continue;
      std::copy(match.user_name.begin(), match.user_name.end(), line.begin() + kNameIndent.size());
      texts.plain.append(line.data(), line.size());
      texts.colour.append(tints[NameColourIndex(day.first_index, k++)])
          .append(line.data() + kNameIndent.size(), line.size() - kNameIndent.size());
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
  const struct {
    bool on;
    const std::string& path;
    const char* setting;
  } screens[] = {{settings.Hello != 0, settings.HelloScreen, "HelloScreen"},
                 {settings.Bulletin != 0, settings.BulletinScreen, "BulletinScreen"}};
  for (const auto& screen : screens) {
    if (!screen.on) continue;
    files.push_back({screen.path, false, screen.setting});
    files.push_back({ColourPath(screen.path), true, screen.setting});
  }
  return files;
}

}  // namespace velomire
