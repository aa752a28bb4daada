#include "window_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/exit_status.h"
#include "platform/process.h"
#include "views/qt/window_entry.h"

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

// Where the window library may be, each with the directory up to which no other account may be
// able to change it: beside the program first (the build tree, a portable install), then in the
// program's own library directory of an install that follows the file system hierarchy
// (bin/../lib/velomire, up to the prefix). Only full paths: a library named alone would be looked
// for on the system's search path too.
struct Place {
  std::filesystem::path library;
  std::filesystem::path checked_up_to;
};

std::array<Place, 2> WindowLibraryPlaces(const std::string& program_directory) {
  const std::filesystem::path directory(program_directory);
  const std::filesystem::path installed =
      (directory / VELOMIRE_INSTALLED_WINDOW_DIRECTORY / VELOMIRE_WINDOW_LIBRARY)
          .lexically_normal();
  return {Place{directory / VELOMIRE_WINDOW_LIBRARY, directory},
          Place{installed, directory.parent_path()}};
}

bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

bool OnlyRootOrUsCanChange(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && (info.st_uid == 0 || info.st_uid == geteuid()) &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The library is code the program runs, as root too: a file, or a directory on its way up to
// the place's own, that another account can change (a program copied into /tmp finds
// /tmp/lib/velomire) is refused. Returns the first such path, or an empty one.
std::filesystem::path ChangeableByOthers(const Place& place) {
  for (std::filesystem::path at = place.library;; at = at.parent_path()) {
    if (!OnlyRootOrUsCanChange(at)) return at;
    if (at == place.checked_up_to || at == at.parent_path()) return {};
  }
}

int CannotLoad(const std::string& why) {
  std::fprintf(stderr, "velomire: cannot load the setup window: %s\n", why.c_str());
  return kExitWindowNotLoaded;
}

}  // namespace

int RunSetupWindow(ProgramState& state, int argc, char** argv) {
  std::string directory;
  const Status found = ExecutableDirectory(directory);
  if (!found.ok()) return CannotLoad(found.ToString());
  const auto places = WindowLibraryPlaces(directory);
  const Place& place = Exists(places[0].library) ? places[0] : places[1];
  if (!Exists(place.library)) {
    std::fprintf(stderr,
                 "velomire: the setup window is not installed (neither %s nor %s exists): "
                 "install the package velomire-window, or write the screens with /W\n",
                 places[0].library.c_str(), places[1].library.c_str());
    return kExitWindowNotLoaded;
  }
  // A missing window is named first, display or none: on a server that is what to act on.
  if (!HasDisplay()) {
    std::fputs(kNoDisplayLine, stderr);
    return kExitNoDisplay;
  }
  const std::filesystem::path unsafe = ChangeableByOthers(place);
  if (!unsafe.empty()) {
    return CannotLoad(place.library.string() + ": another account can change " + unsafe.string());
  }
  // A loaded library stays open: Qt runs code from it until the process ends.
  void* library = dlopen(place.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The library is there, so what fails is what it needs: Qt, in an install made by hand.
  if (library == nullptr) {
    return CannotLoad(std::string(dlerror()) +
                      " (the window needs Qt 6 Widgets: install the package libqt6widgets6)");
  }
  const auto entry = reinterpret_cast<SetupWindowEntry>(dlsym(library, kSetupWindowEntryName));
  if (entry == nullptr) {
    const std::string why = dlerror();
    dlclose(library);
    return CannotLoad(why);
  }
  // cppcheck-suppress resourceLeak
  return entry(&state, argc, argv);
}

}  // namespace velomire
