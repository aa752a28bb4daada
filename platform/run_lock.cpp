/*
 * Gives runs over the same folders their turns through one lock file per folder, kept in a lock
 * folder of the account. Take opens that lock folder on first use, tries the file's lock without
 * blocking until it succeeds or the deadline passes, then writes the process id into the file for
 * waiting runs to name. Locks gather in held_ and last until the RunLock is destroyed; the files
 * stay on disk, so their existence says nothing about a lock. A caller taking several folders
 * needs one common order, since earlier locks are held while a later one is awaited.
 */
#include "platform/run_lock.h"

#include <cerrno>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velomire {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(10);
// The holder's process id, at the start of the lock file: what a run that waited in vain names.
constexpr size_t kHolderLength = 12;

// Named by the folder's identity, not its path, so two paths to one folder meet at one lock:
// volume 5, index 42 gives "folder-5-42.lock".
std::string LockFileName(const FileId& folder) {
  return "folder-" + std::to_string(folder.volume) + "-" + std::to_string(folder.index) + ".lock";
}

std::string HolderRecord() {
#ifdef _WIN32
  std::string record = std::to_string(GetCurrentProcessId());
#else
  std::string record = std::to_string(getpid());
#endif
  // Padded to a fixed length so that a short id fully covers a longer one from an earlier holder:
  // "4321" becomes four digits, seven spaces and the line end, 12 bytes in all.
  record.resize(kHolderLength - 1, ' ');
  return record + "\n";
}

std::string HolderOf(const std::string& record) {
  // A record of digits alone gives npos, and substr then takes it whole. An empty one gives npos
  // too, hence its own test: a holder may have locked a new file but not yet written to it.
  const size_t digits = record.find_first_not_of("0123456789");
  if (digits == 0 || record.empty()) return "another run";
  return "another run (process " + record.substr(0, digits) + ")";
}

std::string Seconds(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 != 0) return std::to_string(wait.count()) + " milliseconds";
  const auto seconds = wait.count() / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

// The deadline runs from construction and is shared by all Take calls: of a 10-second wait, 7
// seconds spent on one folder leave 3 for the rest.
RunLock::RunLock(std::chrono::milliseconds wait)
    : wait_(wait), deadline_(std::chrono::steady_clock::now() + wait) {}

Status RunLock::Waited(const std::string& shown, const std::string& holder) const {
  return Status::Error(shown, HolderOf(holder) + " is replacing the files of this folder (waited " +
                                  Seconds(wait_) + ")");
}

#ifdef _WIN32

std::string LockFolderPath() {
  char buffer[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", buffer, sizeof buffer);
  // A value that does not fit returns the size it needs, so it is treated like an unset one
  // instead of being used cut short.
  if (length == 0 || length >= sizeof buffer) return "";
  return std::string(buffer, length) + "\\Velomire";
}

// The account's own folder: no other account may write it.
Status RunLock::OpenLockFolder() {
  const std::string path = LockFolderPath();
  if (path.empty())
    return Status::Error("%LOCALAPPDATA%", "not set, so the run has no lock folder");
  if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return Status::FromErrno(path, LastWindowsError());
  }
  lock_folder_ = path + "\\";
  return Status();
}

// A write lock of one byte past the holder's record, so that a waiting run may read the record.
Status RunLock::Take(const FileId& folder, const std::string& shown) {
  // A second lock through a new handle would conflict with the one already held here, and the run
  // would wait for itself until the deadline.
  for (const Held& held : held_) {
    if (held.folder == folder) return Status();
  }
  if (lock_folder_.empty()) {
    if (Status opened = OpenLockFolder(); !opened.ok()) return opened;
  }
  const std::string path = lock_folder_ + LockFileName(folder);
  HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Status::FromErrno(path, LastWindowsError());
  for (;;) {
    OVERLAPPED byte{};
    // A new lock file is empty, but Windows allows a lock on bytes past the end of a file.
    byte.Offset = kHolderLength;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &byte)) {
      break;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
      // Read before CloseHandle, which may change the last error.
      const int error = LastWindowsError();
      CloseHandle(handle);
      return Status::FromErrno(path, error);
    }
    // Tested only after a failed try, so even a wait of zero, or a deadline used up on earlier
    // folders, gets one attempt.
    if (std::chrono::steady_clock::now() >= deadline_) {
      char record[kHolderLength] = {};
      DWORD got = 0;
      OVERLAPPED start{};
      (void)ReadFile(handle, record, sizeof record, &got, &start);
      CloseHandle(handle);
      return Waited(shown, std::string(record, got));
    }
    std::this_thread::sleep_for(kPoll);
  }
  // The record only serves the message of a run that waited in vain, so a failed write is ignored
  // and the lock still counts.
  const std::string record = HolderRecord();
  DWORD written = 0;
  OVERLAPPED start{};
  (void)WriteFile(handle, record.data(), static_cast<DWORD>(record.size()), &written, &start);
  held_.push_back({folder, handle});
  return Status();
}

RunLock::~RunLock() {
  for (const Held& held : held_) CloseHandle(held.handle);
}

#else

namespace {

// Whether the folder `data` may hold the locks of the running `user`: its own, and no other
// account may write it.
bool IsPrivateFolder(const struct stat& data, uid_t user) {
  return S_ISDIR(data.st_mode) && data.st_uid == user && (data.st_mode & 022) == 0;
}

// Whether a folder on the way there keeps its entries from other accounts: root's or the running
// user's, and writable by no other account, or sticky (an entry there only its owner may move).
bool IsSafeWay(const struct stat& data, uid_t user) {
  // A root-owned folder with mode 1777 passes through its sticky bit; the same folder with mode
  // 0775 does not.
  return S_ISDIR(data.st_mode) && (data.st_uid == 0 || data.st_uid == user) &&
         ((data.st_mode & 022) == 0 || (data.st_mode & S_ISVTX) != 0);
}

// Asks the user database, not $HOME, so runs of one account with different environments still
// share their locks. Empty when there is no entry or it needs more than the buffer.
std::string HomeFolder(uid_t user) {
  char buffer[4096];
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
    return "";
  }
  return found->pw_dir;
}

// An account whose home is missing or belongs to someone else, as with some service accounts,
// falls back to a folder named by its number, such as "/run/lock/velomire-1000".
std::string LockFolderPathOf(uid_t user) {
  if (user == 0) return "/run/velomire";
  const std::string home = HomeFolder(user);
  struct stat data {};
  if (home.starts_with('/') && stat(home.c_str(), &data) == 0 && S_ISDIR(data.st_mode) &&
      data.st_uid == user) {
    return home + "/.cache/velomire";
  }
  return "/run/lock/velomire-" + std::to_string(user);
}

}  // namespace

std::string LockFolderPath() { return LockFolderPathOf(geteuid()); }

// Walks to the lock folder from "/" without following a link, making what is missing private.
Status RunLock::OpenLockFolder() {
  const uid_t user = geteuid();
  const std::string path = LockFolderPathOf(user);
  Descriptor folder(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string walked;
  for (size_t start = 1; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    walked += "/" + name;
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // Opened relative to the folder just checked, so renaming a parent meanwhile cannot lead the
    // walk elsewhere.
    Descriptor next(openat(folder.get(), name.c_str(), flags));
    if (!next.valid() && errno == ENOENT) {
      // EEXIST means another run made the folder since the failed open; it is opened and checked
      // like any other.
      if (mkdirat(folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        return Status::FromErrno(walked, errno);
      }
      next.Reset(openat(folder.get(), name.c_str(), flags));
    }
    if (!next.valid()) return Status::FromErrno(walked, errno);
    struct stat data {};
    if (fstat(next.get(), &data) != 0) return Status::FromErrno(walked, errno);
    // The last folder must pass the stricter test: a sticky folder others may write is acceptable
    // on the way, but not for holding the locks.
    const bool last = end == path.size();
    if (last ? !IsPrivateFolder(data, user) : !IsSafeWay(data, user)) {
      return Status::Error(walked,
                           "another account owns or may change this folder, so it cannot hold "
                           "the locks of this run's account");
    }
    folder = std::move(next);
  }
  // Stored only after the whole walk succeeded, so a valid lock_folder_ has passed every check,
  // and a failed walk is tried anew by the next Take.
  lock_folder_ = std::move(folder);
  return Status();
}

namespace {

// A write lock of the open file description: two threads of one process exclude each other as
// two processes do.
bool TryWriteLock(int fd) {
  // Zeroed start and length cover the whole file, and this kind of lock requires a zero l_pid. The
  // lock is advisory, so a waiting run can still read the record under it.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::string ReadHolder(int fd) {
  char record[kHolderLength] = {};
  const ssize_t got = pread(fd, record, sizeof record, 0);
  return got > 0 ? std::string(record, static_cast<size_t>(got)) : "";
}

}  // namespace

Status RunLock::Take(const FileId& folder, const std::string& shown) {
  for (const Held& held : held_) {
    if (held.folder == folder) return Status();
  }
  if (!lock_folder_.valid()) {
    if (Status opened = OpenLockFolder(); !opened.ok()) return opened;
  }
  const std::string name = LockFileName(folder);
  // O_CLOEXEC matters for the lock itself: a program started by this process would otherwise
  // inherit the open file description and could keep the lock after this run ends.
  Descriptor fd(openat(lock_folder_.get(), name.c_str(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  struct stat data {};
  if (!fd.valid() || fstat(fd.get(), &data) != 0) {
    return Status::FromErrno(LockFolderPath() + "/" + name, errno);
  }
  if (!S_ISREG(data.st_mode))
    return Status::Error(LockFolderPath() + "/" + name, "not a regular file");
  while (!TryWriteLock(fd.get())) {
    // These two errors mean that another holds the lock; any other will not pass by waiting.
    if (errno != EAGAIN && errno != EACCES) {
      return Status::FromErrno(LockFolderPath() + "/" + name, errno);
    }
    if (std::chrono::steady_clock::now() >= deadline_) return Waited(shown, ReadHolder(fd.get()));
    std::this_thread::sleep_for(kPoll);
  }
  const std::string record = HolderRecord();
  (void)!pwrite(fd.get(), record.data(), record.size(), 0);
  held_.push_back({folder, std::move(fd)});
  return Status();
}

// The descriptors close with held_, and their locks go with them.
RunLock::~RunLock() = default;

#endif

}  // namespace velomire
