// The lock that makes runs over the same folder take turns, taken before any file of the folder is
// looked at. Each account keeps its locks in a folder of its own that no other account may write
// (LockFolderPath), one lock file per target folder, named by the folder's identity and kept from
// run to run: no other account can take, squat, hold or remove it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/target_file.h"

#ifndef _WIN32
#include "platform/descriptor.h"
#endif

namespace velomire {

// How long a run waits for another run over the same folder.
inline constexpr std::chrono::milliseconds kLockWait{10000};

// The running account's folder of locks: for root /run/velomire; for another account
// ~/.cache/velomire, its home as the password database gives it, or /run/lock/velomire-<uid> where
// it has no home of its own; on Windows %LOCALAPPDATA%\Velomire.
std::string LockFolderPath();

class RunLock {
 public:
  // The locks taken wait together at most `wait`.
  explicit RunLock(std::chrono::milliseconds wait = kLockWait);
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  // Releases every lock taken; the lock files stay.
  ~RunLock();

  // Waits until this run holds the lock of `folder`; `shown` names the file of that folder that a
  // failure is about. Fails at once where the lock cannot be taken (the reason given), and when
  // another run, named, still holds it after the wait.
  Status Take(const FileId& folder, const std::string& shown);

 private:
  Status OpenLockFolder();
  Status Waited(const std::string& shown, const std::string& holder) const;

  std::chrono::milliseconds wait_;
  std::chrono::steady_clock::time_point deadline_;
  struct Held {
    FileId folder;
#ifdef _WIN32
    void* handle = nullptr;
#else
    Descriptor fd;
#endif
  };
  std::vector<Held> held_;
#ifdef _WIN32
  std::string lock_folder_;  // with a separator at its end, once opened
#else
  Descriptor lock_folder_;
#endif
};

}  // namespace velomire
