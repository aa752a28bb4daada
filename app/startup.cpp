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
  state.SettingsPath = JoinPath(ExecutableDirectory(), kSettingsFileName);
  state.settings = LoadSettings(state.SettingsPath);
  return state;
}

int RunUnattended(ProgramState& state) {
  Status status = ReadBbsConfiguration(state);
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
