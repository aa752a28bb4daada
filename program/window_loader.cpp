#include "window_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/exit_status.h"
#include "platform/process.h"
#include "platform/trusted_path.h"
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

// Where the window library may be: beside the program first (the build tree, a portable
// install), then in the program's own library directory of an install that follows the file
// system hierarchy (bin/../lib/velomire). Only full paths: a library named alone would be looked
// for on the system's search path too.
struct Place {
  std::filesystem::path library;
};

std::array<Place, 2> WindowLibraryPlaces(const std::string& program_directory) {
  const std::filesystem::path directory(program_directory);
  const std::filesystem::path installed =
      (directory / VELOMIRE_INSTALLED_WINDOW_DIRECTORY / VELOMIRE_WINDOW_LIBRARY)
          .lexically_normal();
  return {Place{directory / VELOMIRE_WINDOW_LIBRARY}, Place{installed}};
}

bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The window library and Qt's configuration are code and settings the program runs by, as root
// too: each folder from "/" on must be one that no account but root and the running user can
// change, a sticky one only for names of theirs. Returns why not, or "".
std::string Untrusted(const PathStep& step) {
  if (step.link && step.owner != 0 && step.owner != geteuid()) {
    return step.path + " is a link made by " + AccountName(step.owner);
  }
  return UntrustedBecause(step, {0, geteuid()});
}

// Why a file the program runs by, opened as `fd`, is not safe to use, or "".
std::string Unsafe(int fd, const std::string& path) {
  struct stat data {};
  if (fstat(fd, &data) != 0) return std::strerror(errno);
  if (!S_ISREG(data.st_mode)) return path + " is not a regular file";
  if (data.st_uid != 0 && data.st_uid != geteuid()) {
    return path + " belongs to " + AccountName(data.st_uid);
  }
  if ((data.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "another account can change " + path;
  return "";
}

// Opens the folder of `path` by the walk that judges each step, and gives it in `directory`.
Status OpenTrustedFolder(const std::filesystem::path& path, int& directory, std::string& leaf) {
  const StepJudge judge = [&path](const PathStep& step) {
    const std::string why = Untrusted(step);
    return why.empty() ? Status() : Status::Error(path.string(), why);
  };
  return WalkToParent(path.string(), path.string(), judge, directory, leaf);
}

// Qt reads qt.conf and looks for plugins in the program's folder: another account must not be
// able to put files there, and a qt.conf there must be safe to use.
Status CheckProgramFolder(const std::string& program_directory) {
  const std::filesystem::path qt_conf = std::filesystem::path(program_directory) / "qt.conf";
  int directory = -1;
  std::string leaf;
  if (Status walked = OpenTrustedFolder(qt_conf, directory, leaf); !walked.ok()) return walked;
  struct stat folder {};
  std::string why;
  if (fstat(directory, &folder) != 0) {
    why = std::strerror(errno);
  } else if ((folder.st_uid != 0 && folder.st_uid != geteuid()) ||
             (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = "another account can put files in " + program_directory +
          ", where Qt looks for its configuration and plugins";
  }
  const int file = openat(directory, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (why.empty() && file >= 0) why = Unsafe(file, qt_conf.string());
  if (why.empty() && file < 0 && errno != ENOENT) why = std::strerror(errno);
  if (file >= 0) close(file);
  close(directory);
  return why.empty() ? Status() : Status::Error(qt_conf.string(), why);
}

// Opens the library by the walk, as `fd`, for loading it by that descriptor: what was checked is
// what is loaded, whatever its names become meanwhile.
Status OpenLibrary(const std::filesystem::path& library, int& fd) {
  int directory = -1;
  std::string leaf;
  if (Status walked = OpenTrustedFolder(library, directory, leaf); !walked.ok()) return walked;
  fd = openat(directory, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int error = errno;
  close(directory);
  if (fd < 0) return Status::FromErrno(library.string(), error);
  if (const std::string why = Unsafe(fd, library.string()); !why.empty()) {
    close(fd);
    fd = -1;
    return Status::Error(library.string(), why);
  }
  return Status();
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
  int fd = -1;
  if (Status opened = OpenLibrary(place.library, fd); !opened.ok()) {
    return CannotLoad(opened.ToString());
  }
  if (Status safe = CheckProgramFolder(directory); !safe.ok()) {
    close(fd);
    return CannotLoad(safe.ToString());
  }
  // A loaded library stays open: Qt runs code from it until the process ends.
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  void* library = dlopen(by_descriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);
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
