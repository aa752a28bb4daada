// The lock that makes two runs over the same screens take turns, and that no other account can
// take: a lock file of the running user in each directory of the targets, held for the run.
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

  // Waits until this run holds the lock of `target`'s directory; where the run may not make a
  // file there, the lock of the target itself. A lock file that is not the running user's alone
  // (another account made it, or may write it) is passed over: it cannot make a run wait. Fails
  // when another run still held the lock at `deadline`.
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
