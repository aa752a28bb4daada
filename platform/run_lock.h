// The lock that makes two runs over the same screens take turns: a lock file of the running user in
// each directory of the targets, held for the run. On Linux no other account can take it; on
// Windows another account that makes the lock file first and holds it open makes every run wait
// and fail (docs/reliability.md).
#pragma once

#include <chrono>
#include <vector>

#include "platform/status.h"
#include "platform/target_file.h"

namespace velomire {

inline constexpr int kLockWaitSeconds = 10;

class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  // Releases every lock taken, removing its lock file.
  ~RunLock();

  // Waits until this run holds the lock of `target`'s directory. Where the run cannot have a lock
  // file of its own there (it may not make a file, or the name holds another account's file, a
  // link or a directory) it holds the write lock of the target itself instead, which only who may
  // write the target can take; a target that does not exist yet then goes unlocked. Fails when
  // another run still held the lock at `deadline`.
  Status Take(const TargetFile& target, std::chrono::steady_clock::time_point deadline);

 private:
  // Whether a lock file of `directory` is held already.
  bool Holds(const FileId& directory) const;

  struct Held {
    FileId directory_id;
    bool on_target = false;
#ifdef _WIN32
    void* handle = nullptr;
#else
    int directory = -1;  // -1: the lock is on the target itself
    int fd = -1;
#endif
  };
  std::vector<Held> held_;
};

}  // namespace velomire
