// The program's entry: reads the command line and runs what it asks for. "/W", "--preview" and
// "--map" run without loading any window code; with no switch the setup window opens.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/startup.h"
#include "platform/process.h"
#ifdef VELOMIRE_HAS_WIN32_WINDOW
#include "views/win32/parent_console.h"
#include "views/win32/setup_window.h"
#elif defined(VELOMIRE_HAS_WINDOW)
#include "window_loader.h"
#endif

namespace {

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velomire;
  const CommandLine line = ParseCommandLine(argc, argv);
#ifdef VELOMIRE_HAS_WIN32_WINDOW
  // velomire.exe is a GUI program: what it prints goes to the console of the prompt that
  // started it. The window has no use for one.
  if (line.action != Action::kWindow || !line.error.empty()) UseParentConsole();
#endif
  if (!line.error.empty()) {
    Print(stderr, "velomire: " + line.error + "\n");
    return kExitBadArguments;
  }
  const bool saves = line.action == Action::kWindow || line.action == Action::kMap;
  const SettingsChoice choice = ChooseSettingsFile(line.settings_file, saves);
  switch (line.action) {
    case Action::kHelp:
      Print(stdout, UsageText(choice.path, choice.reason));
      return kExitSuccess;
    case Action::kVersion:
      Print(stdout, std::string("velomire ") + kProgramVersion + "\n");
      return kExitSuccess;
    default:
      break;
  }
  ProgramState state = StartUp(choice);
  state.settings_given = line.settings_file;
  state.ignored_arguments = line.ignored;
  if (!choice.program_folder.empty() && argc > 0) {
    state.program_file =
        JoinPath(choice.program_folder, std::filesystem::path(argv[0]).filename().string());
  }
  switch (line.action) {
    case Action::kUnattended:
      return RunUnattended(state);
    case Action::kPreview:
      return RunPreview(state);
    case Action::kMap:
      return RunMap(state, line.mappings);
    default:
      break;
  }
#ifdef VELOMIRE_HAS_WIN32_WINDOW
  return RunSetupWindow(state);
#elif defined(VELOMIRE_HAS_WINDOW)
  return RunSetupWindow(state, argc, argv);
#else
  std::fprintf(stderr, "velomire: the setup window is not available in this build; use /W\n");
  return kExitNoWindowBuilt;
#endif
}
