#include "platform/status.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#endif

namespace velomire {
namespace {

#ifdef _WIN32
// The Windows error the C runtime turned into `error_number` on the failure just before. The
// runtime keeps it in _doserrno, but does not clear it on success: it is believed only when it
// would give that error number, and otherwise the usual error of that number stands in. An error
// number of the program's own (EISDIR for a folder where a file should be) has no Windows error
// and keeps the C library's words.
DWORD WindowsErrorOf(int error_number) {
  struct Mapping {
    DWORD windows;
    int error_number;
  };
  static constexpr Mapping kMappings[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_INVALID_DRIVE, ENOENT},
      {ERROR_BAD_NETPATH, ENOENT},
      {ERROR_BAD_NET_NAME, ENOENT},
      {ERROR_BAD_PATHNAME, ENOENT},
      {ERROR_FILENAME_EXCED_RANGE, ENOENT},
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_SHARING_VIOLATION, EACCES},
      {ERROR_LOCK_VIOLATION, EACCES},
      {ERROR_NETWORK_ACCESS_DENIED, EACCES},
      {ERROR_WRITE_PROTECT, EACCES},
      {ERROR_SHARING_VIOLATION, EBUSY},
      {ERROR_LOCK_VIOLATION, EBUSY},
      {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_ALREADY_EXISTS, EEXIST},
      {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},
      {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
      {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
      {ERROR_INVALID_NAME, EINVAL},
      {ERROR_INVALID_PARAMETER, EINVAL},
  };
  const auto last = static_cast<DWORD>(_doserrno);
  _doserrno = 0;
  for (const Mapping& mapping : kMappings) {
    if (mapping.windows == last && mapping.error_number == error_number) return last;
  }
  for (const Mapping& mapping : kMappings) {
    if (mapping.error_number == error_number) return mapping.windows;
  }
  return ERROR_SUCCESS;
}

// The system's own text for `error` in the user's language, on one line; empty when the system
// has none.
std::string SystemText(DWORD error) {
  char* buffer = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                     nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text(buffer != nullptr ? buffer : "", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}
#endif

// What the sysop reads for `error_number`: Windows' own words on Windows, where they are the
// ones its users know, the C library's elsewhere.
std::string ReasonOf(int error_number) {
#ifdef _WIN32
  if (const DWORD error = WindowsErrorOf(error_number); error != ERROR_SUCCESS) {
    if (std::string text = SystemText(error); !text.empty()) return text;
  }
#endif
  return std::strerror(error_number);
}

}  // namespace

Status::Status(Code code, std::string path, std::string reason)
    : code_(code), path_(std::move(path)), reason_(std::move(reason)) {}

Status Status::Error(std::string path, std::string reason) {
  return Status(Code::kError, std::move(path), std::move(reason));
}

Status Status::FromErrno(std::string path, int error_number) {
  const Code code =
      error_number == ENOENT || error_number == ENOTDIR ? Code::kNotFound : Code::kError;
  return Status(code, std::move(path), ReasonOf(error_number));
}

#ifdef _WIN32
Status Status::FromWindowsError(std::string path, unsigned long error) {
  const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  std::string text = SystemText(error);
  if (text.empty()) text = "Windows error " + std::to_string(error);
  return Status(missing ? Code::kNotFound : Code::kError, std::move(path), std::move(text));
}
#endif

std::string Status::ToString() const {
  if (ok()) return "ok";
  return path_ + ": " + reason_;
}

}  // namespace velomire
