#include "platform/locked_log.h"

#ifdef _WIN32

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "platform/native_path.h"

namespace velomire {
namespace {

// The open log and its lock on every offset, so that every run that takes it waits; both go
// whichever way the change ends (the lock first: Windows frees a closed handle's locks only
// when it gets round to it).
class LockedLog {
 public:
  explicit LockedLog(HANDLE handle) : handle_(handle) {}
  ~LockedLog() {
    OVERLAPPED from_start{};
    if (locked_) UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &from_start);
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  LockedLog(const LockedLog&) = delete;
  LockedLog& operator=(const LockedLog&) = delete;
  HANDLE get() const { return handle_; }

  bool Lock(unsigned wait_ms) {
    const ULONGLONG deadline = GetTickCount64() + wait_ms;
    for (;;) {
      OVERLAPPED from_start{};
      if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &from_start)) {
        locked_ = true;
        return true;
      }
      if (GetLastError() != ERROR_LOCK_VIOLATION || GetTickCount64() >= deadline) return false;
      // Another run holds it for the few writes of one record.
      Sleep(1);
    }
  }

 private:
  HANDLE handle_;
  bool locked_ = false;
};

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
  LockedLog file(CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return Status::FromWindowsError(path, GetLastError());
  if (!file.Lock(wait_ms)) {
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
  return Status();
}

}  // namespace velomire

#endif  // _WIN32
