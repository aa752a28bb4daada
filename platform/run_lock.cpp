#include "platform/run_lock.h"

#include <cerrno>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velomire {
namespace {

// Not of the temporary pattern, so that no clean-up takes it for a leftover.
constexpr char kLockName[] = "velomire.vlm-lock";
constexpr auto kPoll = std::chrono::milliseconds(10);

Status Waited(const TargetFile& target) {
  return Status::Error(target.shown(),
                       "another run is replacing the files of this directory (waited " +
                           std::to_string(kLockWaitSeconds) + " seconds)");
}

}  // namespace

bool RunLock::Holds(const FileId& directory) const {
  for (const Held& held : held_) {
    if (!held.on_target && held.directory_id == directory) return true;
  }
  return false;
}

#ifdef _WIN32

// The lock file is open without any sharing while the run holds it, and goes with its handle.
Status RunLock::Take(const TargetFile& target, std::chrono::steady_clock::time_point deadline) {
  if (Holds(target.directory_id())) return Status();
  const std::string path = target.directory() + kLockName;
  for (;;) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      held_.push_back({target.directory_id(), false, handle});
      return Status();
    }
    const DWORD code = GetLastError();
    // A lock file of a run that just ended is still being deleted: access denied. Elsewhere
    // (a directory the run may not write) there is nothing to lock with.
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED) return Status();
    if (code == ERROR_ACCESS_DENIED && target.in_place()) return Status();
    if (std::chrono::steady_clock::now() >= deadline) return Waited(target);
    std::this_thread::sleep_for(kPoll);
  }
}

RunLock::~RunLock() {
  for (const Held& held : held_) CloseHandle(held.handle);
}

#else

namespace {

// Made by this user: another account could not give its own file this owner, nor open this one
// for writing (it is made private), and the only name is this one. (A file system without
// owners, such as ntfs-3g or vfat, gives every file its mount's owner and every account access.)
bool IsOwnLockFile(const struct stat& data) {
  return S_ISREG(data.st_mode) && data.st_uid == geteuid() && data.st_nlink == 1;
}

// A write lock of the open file description: only who may open the file for writing can take
// it, and two threads of one process exclude each other as two processes do.
bool TryWriteLock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The own lock file of `directory`, open; -1 where the run cannot have it: no file can be made
// there, or what the name holds is not the running user's alone (another account's file, a link,
// a directory).
int OpenOwnLockFile(int directory, struct stat& opened) {
  for (;;) {
    const int fd =
        openat(directory, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (fstat(fd, &opened) == 0 && opened.st_nlink == 0) {
      // The run before removed it between the open and now: try the name again.
      close(fd);
      continue;
    }
    if (fstat(fd, &opened) == 0 && IsOwnLockFile(opened)) return fd;
    close(fd);
    return -1;
  }
}

}  // namespace

Status RunLock::Take(const TargetFile& target, std::chrono::steady_clock::time_point deadline) {
  if (Holds(target.directory_id())) return Status();
  const int directory = target.directory_fd();
  for (;;) {
    struct stat opened {};
    int fd = OpenOwnLockFile(directory, opened);
    const bool on_target = fd < 0;
    if (on_target) {
      // Without a lock file of its own the run takes turns on the target itself, so that nothing
      // another account puts in the lock file's place switches the turns off. A target that does
      // not exist yet has nothing to lock.
      if (target.file_fd() < 0) return Status();
      fd = dup(target.file_fd());
      if (fd < 0) return Status::FromErrno(target.shown(), errno);
    }
    while (!TryWriteLock(fd)) {
      if ((errno != EAGAIN && errno != EACCES) || std::chrono::steady_clock::now() >= deadline) {
        const int error = errno;
        close(fd);
        return error == EAGAIN || error == EACCES ? Waited(target)
                                                  : Status::FromErrno(target.shown(), error);
      }
      std::this_thread::sleep_for(kPoll);
    }
    if (on_target) {
      held_.push_back({target.directory_id(), true, -1, fd});
      return Status();
    }
    // The run before may have removed the file while this one waited for it: only the lock of the
    // file under the name counts.
    struct stat named {};
    if (fstatat(directory, kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(named, opened)) {
      held_.push_back({target.directory_id(), false, dup(directory), fd});
      return Status();
    }
    close(fd);
  }
}

RunLock::~RunLock() {
  for (const Held& held : held_) {
    if (held.directory >= 0) {
      unlinkat(held.directory, kLockName, 0);
      close(held.directory);
    }
    close(held.fd);
  }
}

#endif

}  // namespace velomire
