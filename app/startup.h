// Start-up and the unattended run. StartUp fixes the settings path and loads the settings;
// "/W" anywhere on the command line runs the generation without any window and exits.
#pragma once

#include <string>

#include "app/program_state.h"

namespace velomire {

// All arguments after the program name joined by blanks.
std::string CommandLineText(int argc, char** argv);

// "/W" anywhere in the upper-cased command line: "/w", "/Wait" and "c:/work" all count.
bool HasUnattendedSwitch(const std::string& command_line);

// SettingsPath beside the executable, the fixed values, and the loaded settings, with how loading
// them went in `settings_status`.
ProgramState StartUp();

// Writes the enabled screens from the saved settings. Returns the process's exit status: 0 when
// every enabled screen was written, 1 otherwise, after one line on standard error naming the
// file and the reason. Writes nothing when the settings file could not be loaded or a setting
// the run needs is empty. Never writes the settings file.
int RunUnattended(ProgramState& state);

}  // namespace velomire
