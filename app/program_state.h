// What one process of the program holds between its steps: the values start-up fixes, the
// settings and BBS information that start-up and the setup window keep, and where today's date
// comes from. The results of a generation are not kept here: each step hands them to the next.
// Tests build their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/native_path.h"
#include "platform/paths.h"
#include "platform/status.h"
#include "screens/bbs_info.h"
#include "settings/settings.h"
#include "velomire_version.h"

namespace velomire {

inline constexpr char kProgramVersion[] = VELOMIRE_VERSION;
inline constexpr std::int16_t kLookaheadDays = 7;

struct ProgramState {
  std::string SettingsPath;
  std::string ProgramVersion = kProgramVersion;
  std::int16_t LookaheadDays = kLookaheadDays;

  // Set when the command line named the settings file ("--settings"), with the name as given.
  bool settings_named = false;
  std::string settings_given;
  // The program's own file, for the commands a message proposes; "velomire" when unknown.
  std::string program_file = "velomire";
  // The words beside "/W" that the run ignores.
  std::vector<std::string> ignored_arguments;

  Settings settings;
  SettingsNotes settings_notes;
  // How loading the settings file went at start-up: "/W" stops on a failure, the window shows it.
  Status settings_status;
  BbsInfo bbs;

  TodaySource today = LocalToday;

  // Relative paths are taken from the settings file's folder on Windows.
  PathRules Paths() const { return PathRules(settings.Drives, ParentFolder(SettingsPath)); }
};

}  // namespace velomire
