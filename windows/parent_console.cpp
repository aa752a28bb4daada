#include "windows/parent_console.h"

#include <windows.h>

#include <cstdio>

namespace velomire {

void UseParentConsoleForErrors() {
  // A handle given by the starter (a redirection, a pipe, a console inherited) is kept as it is.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE &&
      GetFileType(error) != FILE_TYPE_UNKNOWN) {
    return;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (std::freopen("CONOUT$", "w", stderr) == nullptr) return;
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace velomire
