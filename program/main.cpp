// The program's entry: "/W" writes the screens unattended, without loading any window code;
// otherwise the setup window opens.
#include <cstdio>

#include "app/exit_status.h"
#include "app/startup.h"
#ifdef VELOMIRE_HAS_WIN32_WINDOW
#include "windows/parent_console.h"
#include "windows/setup_window.h"
#elif defined(VELOMIRE_HAS_WINDOW)
#include "window_loader.h"
#endif

int main(int argc, char** argv) {
  using namespace velomire;
  ProgramState state = StartUp();
  if (HasUnattendedSwitch(CommandLineText(argc, argv))) {
#ifdef VELOMIRE_HAS_WIN32_WINDOW
    UseParentConsoleForErrors();
#endif
    return RunUnattended(state);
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
