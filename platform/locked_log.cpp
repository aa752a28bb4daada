#include "platform/locked_log.h"

#ifdef _WIN32

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "platform/native_path.h"

namespace velomire {
namespace {

// Closes the log, and with it its lock, whichever way the change ends.
class LogHandle {
 public:
  explicit LogHandle(HANDLE handle) : handle_(handle) {}
  ~LogHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  LogHandle(const LogHandle&) = delete;
  LogHandle& operator=(const LogHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The whole of the file: the lock covers every offset, so every run that takes it waits.
bool LockWhole(HANDLE file, unsigned wait_ms) {
  const ULONGLONG deadline = GetTickCount64() + wait_ms;
  for (;;) {
    OVERLAPPED from_start{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &from_start)) {
      return true;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION || GetTickCount64() >= deadline) return false;
    // Another run holds it for the few writes of one record.
    Sleep(1);
  }
}

bool ReadAll(HANDLE file, std::string& bytes) {
  char buffer[1 << 16];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) return false;
    if (count == 0) return true;
    bytes.append(buffer, count);
  }
}

// `bytes` at `offset` in one WriteFile, the file then cut to end with them.
bool WriteAt(HANDLE file, std::uint64_t offset, std::string_view bytes) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD written = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
         WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && SetEndOfFile(file);
}

}  // namespace

Status ChangeLockedLog(const std::string& path,
                       const std::function<std::string(const std::string&)>& change,
                       unsigned wait_ms) {
  const std::wstring native = NativePath(path).native();
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Status::Error(path, "this is a folder, not the log file");
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return Status::Error(path, "the file is read-only");
    }
  }
  const LogHandle file(CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return Status::FromWindowsError(path, GetLastError());
  if (!LockWhole(file.get(), wait_ms)) {
    if (GetLastError() == ERROR_LOCK_VIOLATION) {
      return Status::Error(path, "another program keeps the file locked");
    }
    return Status::FromWindowsError(path, GetLastError());
  }
  std::string old;
  if (!ReadAll(file.get(), old)) return Status::FromWindowsError(path, GetLastError());
  const std::string changed = change(old);
  const bool adds = changed.compare(0, old.size(), old) == 0;
  const std::string_view added = adds ? std::string_view(changed).substr(old.size()) : changed;
  if (!WriteAt(file.get(), adds ? old.size() : 0, added)) {
    const DWORD error = GetLastError();
    // What the failed write left goes: the log keeps its old lines.
    if (adds) {
      WriteAt(file.get(), old.size(), "");
    } else {
      WriteAt(file.get(), 0, old);
    }
    return Status::FromWindowsError(path, error);
  }
  // Closing the handle gives the lock back.
  return Status();
}

}  // namespace velomire

#endif  // _WIN32
