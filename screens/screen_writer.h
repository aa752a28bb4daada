// The screen writer: the texts of the HELLO screen and the bulletin, each a plain text and an ANSI
// colour text, made in memory, and the files they go to (the plain file of each enabled screen and
// its colour file, named with "c" appended). Putting them on disk is the caller's transaction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/date.h"
#include "screens/bbs_info.h"
#include "screens/birthdays.h"
#include "settings/settings.h"

namespace velomire {

// The Select Graphic Rendition sequences ESC "[1;" code "m" for the codes 30 to 37 and 40 to 47.
// A palette exists only built, so no screen can be written with an empty one.
class AnsiPalette {
 public:
  // The sequence for `code`, one of 30 to 37 or 40 to 47.
  const std::string& operator[](int code) const;

 private:
  friend AnsiPalette BuildPalette();
  AnsiPalette() = default;
  std::array<std::string, 16> entries_;
};

// The palette, every entry filled.
AnsiPalette BuildPalette();

// The two texts of a screen: the plain one and the colour one. The HELLO screen and the bulletin
// hold the same texts.
struct ScreenTexts {
  std::string plain;
  std::string colour;
};

// The header lines, and with no matches the two closing lines, appended to both texts.
void WriteScreenHeaders(const BbsInfo& bbs, bool no_matches, const AnsiPalette& palette, Date today,
                        ScreenTexts& texts);

// Appends one block per day that has birthdays, for the `lookahead_days` days from `today`, each
// match on the day it holds (counted from `today`, as the scan found it).
void WriteDayList(const MatchList& matches, int lookahead_days, const AnsiPalette& palette,
                  Date today, ScreenTexts& texts);

// The whole texts of one generation: the headers, then the day list.
ScreenTexts MakeScreenTexts(const BbsInfo& bbs, const MatchList& matches, int lookahead_days,
                            const AnsiPalette& palette, Date today);

// The colour file of a screen: its plain path with "c" appended, after any extension.
std::string ColourPath(const std::string& plain_path);

// A file of an enabled screen, as the settings name it, and the setting that names it
// ("HelloScreen" or "BulletinScreen").
struct ScreenFile {
  std::string path;
  bool colour = false;
  const char* setting = "";
};

// The plain and colour file of each enabled screen, HELLO first: the one list of the files a
// generation writes.
std::vector<ScreenFile> ScreenTargets(const Settings& settings);

}  // namespace velomire
