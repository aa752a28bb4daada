// The screen writer: the HELLO screen and the bulletin, each as a plain file and an ANSI colour
// file named with "c" appended. One generation calls WriteScreenHeaders, WriteDayList and
// CloseScreens in this order; CloseScreens replaces all of the generation's files or none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/date.h"
#include "platform/paths.h"
#include "platform/status.h"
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

// The files of one generation and what the window's report reads after it.
struct ScreenSet {
  std::string HelloColourPath;
  std::string BulletinColourPath;
  std::int16_t NameColourIndex = 0;

  // The plain and colour files of each enabled screen, HELLO first.
  struct Screen {
    std::unique_ptr<AtomicFile> plain;
    std::unique_ptr<AtomicFile> colour;
  };
  std::vector<Screen> open;
};

// Sets the colour paths and NameColourIndex, creates the files of each enabled screen (as
// temporary files beside their targets) and writes their header lines, and with no matches their
// closing lines. Fails, before anything is created, for a target that is a directory or that two
// screen files of the generation name. On failure nothing is left open and no file was replaced;
// write failures are kept and reported by CloseScreens.
Status WriteScreenHeaders(const Settings& settings, const BbsInfo& bbs, const MatchList& matches,
                          const AnsiPalette& palette, const PathRules& rules, Date today,
                          ScreenSet& screens);

// Appends one block per day that has birthdays, for the `lookahead_days` days from `today`.
void WriteDayList(const MatchList& matches, int lookahead_days, const AnsiPalette& palette,
                  Date today, ScreenSet& screens);

// Finishes every open file (flushed, synced to the disk, closed) and, only when all of them are
// complete, renames them one by one in place of the old screens; when any of them failed, removes
// them all and leaves every old screen as it was. Nothing is left open afterwards.
Status CloseScreens(ScreenSet& screens);

}  // namespace velomire
