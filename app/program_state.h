// Everything one process of the program holds: the values start-up fixes, the records the
// operations share, and where today's date comes from. Tests build their own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date.h"
#include "platform/paths.h"
#include "screens/bbs_info.h"
#include "screens/birthdays.h"
#include "screens/screen_writer.h"
#include "settings/settings.h"

namespace velomire {

inline constexpr char kProgramVersion[] = "0.1";
inline constexpr std::int16_t kLookaheadDays = 7;

struct ProgramState {
  std::string SettingsPath;
  std::string ProgramVersion = kProgramVersion;
  std::int16_t LookaheadDays = kLookaheadDays;

  Settings settings;
  BbsInfo bbs;
  MatchList matches;
  AnsiPalette palette;
  ScreenSet screens;

  TodaySource today = LocalToday;

  PathRules Paths() const { return PathRules(settings.Drives); }
};

}  // namespace velomire
