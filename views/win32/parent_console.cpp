#include "views/win32/parent_console.h"

#include <windows.h>

#include <cstdio>

namespace velomire {
namespace {

// A file or a pipe the starter gave (a redirection such as "2>errors.txt") is kept as it is. A
// console handle alone is not enough: a GUI program writes to a console only once attached.
bool Redirected(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace

void UseParentConsole() {
  const bool output_redirected = Redirected(STD_OUTPUT_HANDLE);
  const bool error_redirected = Redirected(STD_ERROR_HANDLE);
  if (output_redirected && error_redirected) return;
  // Refused when the process has a console already (Wine lends a GUI program its parent's).
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
  if (!output_redirected && std::freopen("CONOUT$", "w", stdout) != nullptr) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
  if (!error_redirected && std::freopen("CONOUT$", "w", stderr) != nullptr) {
    std::setvbuf(stderr, nullptr, _IONBF, 0);
  }
}

}  // namespace velomire
