#include "app/startup.h"

#include <csignal>
#include <cstdio>

#include "app/exit_status.h"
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

namespace {

// A path from a damaged configuration may hold any byte: control bytes (ESC sequences, NUL, line
// ends) are shown as "\xNN", so that the line cannot act on the terminal nor be cut short.
std::string EscapeControlBytes(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped += c;
    } else {
      escaped += "\\x";
      escaped += kDigits[byte >> 4];
      escaped += kDigits[byte & 0xF];
    }
  }
  return escaped;
}

}  // namespace

int RunUnattended(ProgramState& state) {
#ifdef SIGXFSZ
  // A file-size limit then fails the write with "File too large" instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  Status status = state.settings_status;
  if (status.ok()) status = CheckSettingsInUse(state.settings, state.SettingsPath);
  if (status.ok()) status = ReadBbsConfiguration(state);
  GeneratedScreens generated;
  if (status.ok()) status = GenerateScreens(state, generated);
  for (const std::string& note : generated.Notes) {
    const std::string line = "velomire: " + EscapeControlBytes(note) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  if (status.ok()) return kExitSuccess;
  const std::string line = "velomire: " + EscapeControlBytes(status.ToString()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return kExitNotWritten;
}

}  // namespace velomire
