#include "window_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/exit_status.h"
#include "app/window/window_entry.h"
#include "platform/process.h"

namespace velomire {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// A platform chosen through QT_QPA_PLATFORM (offscreen, a frame buffer, VNC) is left to Qt to
// try; otherwise the window needs an X11 or a Wayland display.
bool HasDisplay() {
  return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace

int RunSetupWindow(ProgramState& state, int argc, char** argv) {
  if (!HasDisplay()) {
    std::fputs(kNoDisplayLine, stderr);
    return kExitNoDisplay;
  }
  std::string directory;
  // A directory that cannot be named fails here and the library is searched for by name below.
  static_cast<void>(ExecutableDirectory(directory));
  const std::string beside = JoinPath(directory, VELOMIRE_WINDOW_LIBRARY);
  // A loaded library stays open: Qt runs code from it until the process ends.
  void* library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
  std::string why = library == nullptr ? dlerror() : "";
  if (library == nullptr) library = dlopen(VELOMIRE_WINDOW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "velomire: cannot load the setup window: %s\n", why.c_str());
    return kExitWindowNotLoaded;
  }
  const auto entry = reinterpret_cast<SetupWindowEntry>(dlsym(library, kSetupWindowEntryName));
  if (entry == nullptr) {
    std::fprintf(stderr, "velomire: cannot load the setup window: %s\n", dlerror());
    dlclose(library);
    return kExitWindowNotLoaded;
  }
  // cppcheck-suppress resourceLeak
  return entry(&state, argc, argv);
}

}  // namespace velomire
