#include "app/startup.h"

#include <cstdio>

#include "app/generation.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velomire {

std::string CommandLineText(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

bool HasUnattendedSwitch(const std::string& command_line) {
  return AsciiUpper(command_line).find("/W") != std::string::npos;
}

ProgramState StartUp() {
  ProgramState state;
  std::string directory;
  state.settings_status = ExecutableDirectory(directory);
  state.SettingsPath = FindSettingsFile(directory);
  // A directory the program cannot name holds no settings file it could trust to be its own.
  if (state.settings_status.ok()) {
    state.settings_status = LoadSettings(state.SettingsPath, state.settings);
  }
  return state;
}

int RunUnattended(ProgramState& state) {
  Status status = state.settings_status;
  if (status.ok()) status = CheckSettingsInUse(state.settings, state.SettingsPath);
  if (status.ok()) status = ReadBbsConfiguration(state);
  GeneratedScreens generated;
  if (status.ok()) status = GenerateScreens(state, generated);
  if (status.ok()) return 0;
  // Written whole: a path from the settings may hold a NUL byte, which would cut a "%s" short
  // before the reason.
  const std::string line = "velomire: " + status.ToString() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

}  // namespace velomire
