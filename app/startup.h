// Start-up and the runs without a window. StartUp chooses the settings file and loads the
// settings; "/W" writes the screens unattended, "--preview" prints them, "--map" maps a drive.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_state.h"

namespace velomire {

// "/W" anywhere in the upper-cased command line: "/w", "/Wait" and "c:/work" all count.
bool HasUnattendedSwitch(const std::string& command_line);

// Which settings file a run uses, and why, in words for "--help".
struct SettingsChoice {
  std::string path;
  std::string reason;
  bool named = false;  // given with --settings
  // Why no path could be chosen (the program's own folder cannot be named), or ok.
  Status status;
  // The folder that holds the running program, "" when it cannot be named.
  std::string program_folder;
};

// `named` (made absolute) when given. Otherwise the file beside the program when it exists or
// that folder is writable and not the folder an installation puts the program in; else, elsewhere
// than on Windows, velomir.INI in $XDG_CONFIG_HOME/velomire (~/.config/velomire), whose folder is
// made when `make_folder` is set.
SettingsChoice ChooseSettingsFile(const std::string& named, bool make_folder = false);

// The values start-up fixes and the settings loaded from `choice`, with how loading them went in
// `settings_status`.
ProgramState StartUp(const SettingsChoice& choice);

// Writes the enabled screens from the saved settings. Returns the process's exit status: 0 when
// every enabled screen was written, 1 otherwise, after one line on standard error naming the
// file, where its path came from and the reason. A warning line on standard error for each
// mistake that the screens do not show (see RunWarnings). Writes nothing when the settings file
// could not be loaded or a setting the run needs is empty. Never writes the settings file.
int RunUnattended(ProgramState& state);

// Writes the enabled screens' colour texts, each followed by a colour reset, to standard output,
// and no file. Exit status and lines on standard error as RunUnattended.
int RunPreview(ProgramState& state);

// Adds or replaces each mapping in the "Drives" section of the settings file. Exit status 0, or
// 1 after one line on standard error when the file could not be written; a warning line for a
// folder that does not exist.
int RunMap(const ProgramState& state, const std::vector<DriveMapping>& mappings);

}  // namespace velomire
