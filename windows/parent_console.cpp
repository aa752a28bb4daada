#include "windows/parent_console.h"

#include <windows.h>

#include <cstdio>

namespace velomire {

void UseParentConsoleForErrors() {
  // A file or a pipe the starter gave (a redirection such as "2>errors.txt") is kept as it is. A
  // console handle alone is not enough: a GUI program writes to a console only once attached.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(error);
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) return;
  }
  // Refused when the process has a console already (Wine lends a GUI program its parent's).
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
  if (std::freopen("CONOUT$", "w", stderr) == nullptr) return;
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace velomire
