/*
 * Replaces a file in one step: the new contents go into a temporary file beside the target, which
 * is renamed over it only when fully written and synced. The calls go Create, Write as often as
 * needed, Finish, Commit. A failed write is kept in `first_failure_`, reported by Finish, and
 * makes Commit refuse. An open `descriptor_` and a non-empty `temporary_` mark what is still to be
 * cleaned up, which Discard does, also from the destructor.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/native_path.h"

namespace velomire {
namespace {

// A temporary is the target's name, this mark and six random characters. Create builds that form
// and IsTemporaryOf recognizes it, so the two must change together.
constexpr std::string_view kTemporaryMark = ".vlm-";
constexpr size_t kRandomLength = 6;
constexpr size_t kBufferSize = 64 * 1024;
constexpr std::string_view kRandomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

#ifdef _WIN32
int OpenExclusive(const std::string& path) {
  // _O_EXCL makes an existing name fail with EEXIST, on which Create tries another; _O_BINARY
  // keeps line feeds from being written as CR LF.
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int WriteSome(int fd, const char* data, size_t size) {
  // _write takes an unsigned count; a larger buffer goes in pieces instead of being cut short
  // (a count that wraps to 0 would never finish).
  constexpr size_t kLargestWrite = size_t{1} << 30;
  return _write(fd, data, static_cast<unsigned>(size < kLargestWrite ? size : kLargestWrite));
}
int SyncFile(int fd) { return _commit(fd); }
int CloseFile(int fd) { return _close(fd); }
int RenameOver(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  // A screen the BBS is showing at this moment may be open without delete sharing.
  const DWORD error = GetLastError();
  // Commit reads errno after a failed rename on either platform, so the Windows error is
  // translated into it.
  errno = error == ERROR_ACCESS_DENIED                                        ? EACCES
          : error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? EBUSY
                                                                              : EIO;
  return -1;
}
#else
int OpenExclusive(const std::string& path) {
  // 0666 so that the BBS, which may run as another user, can read the screens (umask applies).
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
ssize_t WriteSome(int fd, const char* data, size_t size) { return write(fd, data, size); }
int SyncFile(int fd) { return fsync(fd); }
int CloseFile(int fd) { return close(fd); }
int RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}
#endif

// The replaced file keeps the permissions the sysop gave it.
void KeepPermissions(int fd, const std::string& target) {
#ifndef _WIN32
  struct stat info {};
  // Without an existing target stat fails and the mode from open stays. The mask drops the file
  // type bits; fchmod is not subject to the umask.
  if (stat(target.c_str(), &info) == 0) fchmod(fd, info.st_mode & 07777);
#else
  (void)fd;
  (void)target;
#endif
}

// Makes a rename durable: the directory entry itself is written out, so that a power failure
// right after a generation cannot bring back the old file.
void SyncDirectoryOf(const std::string& path) {
#ifndef _WIN32
  std::string directory = std::filesystem::path(path).parent_path().string();
  // A bare file name has no parent path; its entry is in the current directory.
  if (directory.empty()) directory = ".";
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failures here are not reported, because the rename has already taken place.
  if (fd < 0) return;
  fsync(fd);
  close(fd);
#else
  (void)path;
#endif
}

// A target that is a symbolic link is replaced where the link points, so the link stays.
std::string FollowLinks(const std::string& target) {
  std::error_code error;
  const std::filesystem::path path = NativePath(target);
  if (!std::filesystem::is_symlink(path, error)) return target;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  // A link that points nowhere cannot be resolved, and the name is then used as given.
  return error ? target : NarrowName(real);
}

std::string RandomSuffix() {
  // Seeded once per process. Uniqueness does not rest on it, since the exclusive open detects a
  // name already taken.
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, kRandomAlphabet.size() - 1);
  std::string suffix(kRandomLength, ' ');
  for (char& c : suffix) c = kRandomAlphabet[pick(generator)];
  return suffix;
}

bool IsTemporaryOf(std::string_view name, std::string_view target_name) {
  // The exact length keeps files of similar names apart: for "hello1" only names of 6 + 5 + 6 = 17
  // characters are considered.
  if (name.size() != target_name.size() + kTemporaryMark.size() + kRandomLength) return false;
  if (!name.starts_with(target_name)) return false;
  name.remove_prefix(target_name.size());
  if (!name.starts_with(kTemporaryMark)) return false;
  name.remove_prefix(kTemporaryMark.size());
  return name.find_first_not_of(kRandomAlphabet) == std::string_view::npos;
}

}  // namespace

AtomicFile::AtomicFile(std::string target, std::string shown_path)
    : target_(std::move(target)), shown_path_(std::move(shown_path)) {}

AtomicFile::~AtomicFile() { Discard(); }

Status AtomicFile::Create() {
  // Links are resolved first because the temporary's name is built from `target_`: it then lies in
  // the real file's directory, and the rename stays within one file system.
  target_ = FollowLinks(target_);
  RemoveLeftoverTemporaries(target_);
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temporary_ = target_ + std::string(kTemporaryMark) + RandomSuffix();
    descriptor_ = OpenExclusive(temporary_);
    if (descriptor_ >= 0) {
      KeepPermissions(descriptor_, target_);
      return Status();
    }
    // Only a name already taken is worth another attempt; a missing directory or a refused
    // permission would fail the same way again.
    if (errno != EEXIST) break;
  }
  // errno is saved before other calls can change it. The name is cleared so that Discard does not
  // delete a file this object did not create.
  const int error_number = errno;
  temporary_.clear();
  return Status::FromErrno(shown_path_, error_number);
}

void AtomicFile::Write(std::string_view bytes) {
  // After a failure further bytes are dropped, so callers can write on without checking and learn
  // of it from Finish.
  if (!first_failure_.ok()) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) first_failure_ = FlushBuffer();
}

Status AtomicFile::FlushBuffer() {
  size_t written = 0;
  // A write may take fewer bytes than offered: after 4096 of 65536 the next call starts at offset
  // 4096. An interrupted call is simply repeated.
  while (written < buffer_.size()) {
    const auto count = WriteSome(descriptor_, buffer_.data() + written, buffer_.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    written += static_cast<size_t>(count);
  }
  buffer_.clear();
  return Status();
}

Status AtomicFile::Fail(int error_number) { return Status::FromErrno(shown_path_, error_number); }

Status AtomicFile::Finish() {
  if (descriptor_ < 0) return Status::Error(shown_path_, "file is not open");
  if (first_failure_.ok()) first_failure_ = FlushBuffer();
  // Synced before Commit renames it, or a power failure could leave the new name on incomplete
  // contents.
  if (first_failure_.ok() && SyncFile(descriptor_) != 0) first_failure_ = Fail(errno);
  // Closed even after a failure, and the descriptor is reset so that Discard cannot close it
  // again. An error from closing counts too, as it can report a late write failure.
  const int closed = CloseFile(descriptor_);
  descriptor_ = -1;
  if (first_failure_.ok() && closed != 0) first_failure_ = Fail(errno);
  return first_failure_;
}

Status AtomicFile::Commit() {
  if (temporary_.empty() || descriptor_ >= 0 || !first_failure_.ok()) {
    return Status::Error(shown_path_, "file was not finished");
  }
  // If the rename fails, `temporary_` keeps its name, so Discard still removes the file.
  if (RenameOver(temporary_, target_) != 0) return Fail(errno);
  temporary_.clear();
  SyncDirectoryOf(target_);
  return Status();
}

void AtomicFile::Discard() {
  // Closing comes first because Windows does not normally delete a file that is open. After a
  // Commit or an earlier Discard nothing is left to do here.
  if (descriptor_ >= 0) {
    CloseFile(descriptor_);
    descriptor_ = -1;
  }
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
  buffer_.clear();
}

void RemoveLeftoverTemporaries(const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path target_path = NativePath(target);
  const std::string target_name = NarrowName(target_path.filename());
  fs::path directory = target_path.parent_path();
  if (directory.empty()) directory = ".";
  std::error_code error;
  // Errors end the scan quietly, as the cleanup must not stop a new file from being written. A
  // failed removal does not end it, because increment sets `error` anew.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (!IsTemporaryOf(NarrowName(it->path().filename()), target_name)) continue;
    if (!it->is_regular_file(error)) continue;
    fs::remove(it->path(), error);
  }
}

}  // namespace velomire
