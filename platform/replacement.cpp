#include "platform/replacement.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/native_path.h"
#include "platform/text.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryMark = ".vlm-";
constexpr std::string_view kJournalEnding = ".vlm-journal";
constexpr std::string_view kJournalMagic = "velomire replacement journal 1\n";
constexpr size_t kRandomLength = 6;
constexpr std::string_view kRandomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A file on disk, whatever its names: device and inode, or volume and file index.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

struct FileInfo {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  FileId id;
  std::uint32_t mode = 0;  // permission bits; on Windows the file attributes
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t links = 1;
};

// ---- What each system offers for the steps below.

#ifdef _WIN32

using Handle = HANDLE;
const Handle kNoHandle = INVALID_HANDLE_VALUE;
// Attributes a new file takes over from the one it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

int LastError() { return ErrnoOf(GetLastError()); }

// The file at `path`; 0, or the error number when it could not be looked at (a missing file is
// no error).
int Inspect(const std::string& path, FileInfo& info) {
  info = FileInfo();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    const int error = LastError();
    return error == ENOENT ? 0 : error;
  }
  info.exists = true;
  info.mode = data.dwFileAttributes;
  info.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.regular = !info.directory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  const Handle handle = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION file{};
  if (GetFileInformationByHandle(handle, &file)) {
    info.id = {file.dwVolumeSerialNumber,
               (std::uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow};
    info.links = file.nNumberOfLinks;
    // A character device (NUL, CON) has no file type of disk.
    info.regular = info.regular && GetFileType(handle) == FILE_TYPE_DISK;
  }
  CloseHandle(handle);
  return 0;
}

Handle CreateNew(const std::string& path, const FileInfo& old) {
  const DWORD attributes = old.exists ? (old.mode & kKeptAttributes) : 0;
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool Sync(Handle handle) { return FlushFileBuffers(handle) != 0; }
void StartWriteBack(Handle) {}
void Close(Handle handle) { CloseHandle(handle); }

bool ReadAll(Handle handle, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &count, nullptr)) return false;
    if (count == 0) return true;
    bytes.append(buffer, count);
  }
}

bool Rewrite(Handle handle, std::string_view bytes) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && WriteAll(handle, bytes) &&
         SetEndOfFile(handle) && Sync(handle);
}

FileId IdOf(Handle handle) {
  BY_HANDLE_FILE_INFORMATION file{};
  if (!GetFileInformationByHandle(handle, &file)) return {};
  return {file.dwVolumeSerialNumber,
          (std::uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow};
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool MoveOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Puts `replacement` in place of the existing `target`, keeping the old file as `backup`.
bool Exchange(const std::string& replacement, const std::string& target,
              const std::string& backup) {
  return ReplaceFileA(target.c_str(), replacement.c_str(), backup.c_str(),
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
}

void SyncDirectory(const std::string&) {}

// How another program that holds `path` open lets it be replaced: by a rename (it shares delete
// access, or nobody holds it), in place (it shares write access only), or not at all.
enum class Sharing { kRename, kInPlace, kNone };

Sharing SharingOf(const std::string& path) {
  const Handle probe = CreateFileA(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return Sharing::kRename;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION ? Sharing::kInPlace : Sharing::kRename;
}

Handle OpenForRewrite(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One lock file per directory, open without any sharing while the transaction runs; it goes
// with the last handle.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool TryLock(const std::string& directory, int& error) {
    const std::string path = directory + "\\velomire.vlm-lock";
    handle_ = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle_ != kNoHandle) return true;
    const DWORD code = GetLastError();
    // A lock file of a run that just ended is still being deleted: access denied.
    error = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ? EBUSY : ErrnoOf(code);
    return false;
  }
  ~DirectoryLock() {
    if (handle_ != kNoHandle) CloseHandle(handle_);
  }

 private:
  Handle handle_ = kNoHandle;
};

#else

using Handle = int;
constexpr Handle kNoHandle = -1;

int LastError() { return errno; }

// The file at `path`; 0, or the error number when it could not be looked at (a missing file is
// no error).
int Inspect(const std::string& path, FileInfo& info) {
  info = FileInfo();
  struct stat data {};
  if (stat(path.c_str(), &data) != 0) return errno == ENOENT ? 0 : errno;
  info.exists = true;
  info.regular = S_ISREG(data.st_mode);
  info.directory = S_ISDIR(data.st_mode);
  info.id = {data.st_dev, data.st_ino};
  info.mode = data.st_mode & 07777;
  info.owner = data.st_uid;
  info.group = data.st_gid;
  info.links = static_cast<std::uint32_t>(data.st_nlink);
  return 0;
}

// A new file of the run's owner; one that replaces an existing file is created private, then
// given the old one's owner, group and mode (in that order: a change of owner clears the
// set-user-ID bits).
Handle CreateNew(const std::string& path, const FileInfo& old) {
  // 0666 so that the BBS, which may run as another user, can read new screens (umask applies).
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old.exists ? 0600 : 0666);
  if (fd < 0 || !old.exists) return fd;
  if ((fchown(fd, old.owner, old.group) != 0 && geteuid() == 0) || fchmod(fd, old.mode) != 0) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
    return kNoHandle;
  }
  return fd;
}

bool WriteAll(Handle fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  return true;
}

bool Sync(Handle fd) { return fsync(fd) == 0; }
// Starts writing the file out without waiting, so that the later syncs of several files overlap.
// Only a hint: the sync that follows is what counts.
void StartWriteBack(Handle fd) { sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }
void Close(Handle fd) { close(fd); }

bool ReadAll(Handle fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    bytes.append(buffer, static_cast<size_t>(count));
  }
}

bool Rewrite(Handle fd, std::string_view bytes) {
  return lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes) &&
         ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && Sync(fd);
}

FileId IdOf(Handle fd) {
  struct stat data {};
  if (fstat(fd, &data) != 0) return {};
  return {data.st_dev, data.st_ino};
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool MoveOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Swaps the names of `replacement` and `target` in one step, so that the old file stays, under
// the temporary name, to be put back (`backup` is `replacement`'s name). A file system that
// cannot swap gets a plain rename, and the old file is gone.
bool Exchange(const std::string& replacement, const std::string& target, const std::string&) {
  if (renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    return true;
  }
  return (errno == EINVAL || errno == ENOSYS) && MoveOver(replacement, target);
}

// Makes renames durable: the directory's entries are written out, so that a power failure right
// after a transaction cannot bring back an old file.
void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A directory the run may not write (or, being sticky, may not rename in) keeps its entries: the
// file is rewritten in place.
bool MayRenameIn(const std::string& directory, const FileInfo& file) {
  if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  struct stat data {};
  if (stat(directory.c_str(), &data) != 0) return false;
  const uid_t user = geteuid();
  return (data.st_mode & S_ISVTX) == 0 || user == 0 || user == data.st_uid || user == file.owner;
}

// Whether a new file made by this run can be given `file`'s owner and group.
bool MayGiveOwner(const FileInfo& file) {
  if (geteuid() == 0) return true;
  if (file.owner != geteuid()) return false;
  if (file.group == getegid()) return true;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(count, 0), file.group) !=
         groups.begin() + std::max(count, 0);
}

Handle OpenForRewrite(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// flock on the directory itself: nothing is created, and the lock goes with the process.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool TryLock(const std::string& directory, int& error) {
    if (fd_ < 0) fd_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      error = errno == EWOULDBLOCK ? EBUSY : errno;
      return false;
    }
    return true;
  }
  ~DirectoryLock() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_ = -1;
};

#endif

// ---- The transaction.

std::string RandomSuffix() {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, kRandomAlphabet.size() - 1);
  std::string suffix(kRandomLength, ' ');
  for (char& c : suffix) c = kRandomAlphabet[pick(generator)];
  return suffix;
}

bool IsTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  name.remove_prefix(mark + kTemporaryMark.size());
  return name.size() == kRandomLength &&
         name.find_first_not_of(kRandomAlphabet) == std::string_view::npos;
}

// `path` made absolute, with links followed as far as they exist.
std::string RealPath(const std::string& path) {
  std::error_code error;
  const fs::path native = NativePath(path);
  fs::path real = fs::weakly_canonical(fs::absolute(native, error), error);
  if (error) real = fs::absolute(native, error).lexically_normal();
  return NarrowName(real);
}

std::string DirectoryOf(const std::string& real_path) {
  return NarrowName(NativePath(real_path).parent_path());
}

std::string Join(const std::string& directory, std::string_view name) {
  return NarrowName(NativePath(directory) / NativePath(name));
}

bool SameNames(const std::string& a, const std::string& b) {
#ifdef _WIN32
  // The system's own folding, so that "héllo" and "HÉLLO" are one name as the file system sees
  // them; the full path drops trailing blanks and dots as the system does.
  auto full = [](const std::string& path) {
    const std::wstring wide = NativePath(path).wstring();
    std::wstring buffer(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr) + 1, L'\0');
    buffer.resize(
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr));
    return buffer;
  };
  const std::wstring wa = full(a), wb = full(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
#else
  return EqualsIgnoringAsciiCase(a, b);
#endif
}

// One file of the transaction, from the check to the commit.
struct Step {
  const FileReplacement* file = nullptr;
  std::string path;  // the target with its links followed
  std::string directory;
  FileInfo old;
  bool in_place = false;
  // In place: the target, open for writing; else the new file until it is synced.
  Handle handle = kNoHandle;
  std::string old_content;  // in place: what is put back after a failure
  std::string temporary;    // the new file beside the target
  std::string backup;       // after the exchange: the old file
  FileId new_id;
  bool replaced = false;
};

Status FailStep(const Step& step, int error) { return Status::FromErrno(step.file->shown, error); }

// What must hold of every target before anything is created.
Status CheckTargets(std::vector<Step>& steps, const std::vector<KeptFile>& kept) {
  for (size_t i = 0; i < steps.size(); ++i) {
    Step& step = steps[i];
    const std::string& shown = step.file->shown;
    if (step.file->target.empty()) return Status::FromErrno(shown, ENOENT);
    step.path = RealPath(step.file->target);
    step.directory = DirectoryOf(step.path);
    if (const int error = Inspect(step.path, step.old); error != 0) return FailStep(step, error);
    for (const KeptFile& file : kept) {
      if (!file.path.empty() && NameSameFile(step.path, file.path)) {
        return Status::Error(shown, "this is " + file.what + ", which is never replaced");
      }
    }
    if (step.old.directory) return FailStep(step, EISDIR);
    if (step.old.exists && !step.old.regular) return Status::Error(shown, "not a regular file");
    for (size_t earlier = 0; earlier < i; ++earlier) {
      if (NameSameFile(steps[earlier].path, step.path)) {
        return Status::Error(shown, "the same file as " + steps[earlier].file->shown);
      }
    }
  }
  return Status();
}

// The directories of the targets, each once, locked in one order so that two transactions over
// the same directories cannot wait for each other.
class Locks {
 public:
  Status Acquire(const std::vector<Step>& steps) {
    std::vector<std::pair<std::string, const std::string*>> wanted;
    for (const Step& step : steps) wanted.emplace_back(step.directory, &step.file->shown);
    std::sort(wanted.begin(), wanted.end());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLockWaitSeconds);
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (i > 0 && wanted[i].first == wanted[i - 1].first) continue;
      directories_.push_back(wanted[i].first);
      DirectoryLock& lock = locks_.emplace_back();
      int error = 0;
      while (!lock.TryLock(wanted[i].first, error)) {
        if (error != EBUSY) return Status::FromErrno(*wanted[i].second, error);
        if (std::chrono::steady_clock::now() >= deadline) {
          return Status::Error(*wanted[i].second,
                               "another run is replacing the files of this directory (waited " +
                                   std::to_string(kLockWaitSeconds) + " seconds)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return Status();
  }

  const std::vector<std::string>& directories() const { return directories_; }

 private:
  std::vector<std::string> directories_;
  std::deque<DirectoryLock> locks_;
};

// The journal of a transaction: written, once every new file is complete on the disk, before the
// first is put in place, and removed when the last is. A journal found by a later transaction
// means this one was killed in between; the later one puts the old files back.
//
// Format: the magic line, then six fields for each file, each field its length in decimal, ":" and
// its bytes: "rename" or "rewrite", the target, the new file, the backup, the new file's identity
// (two numbers), and for a rewrite the old content.
void AddField(std::string& text, std::string_view field) {
  text += std::to_string(field.size());
  text += ':';
  text += field;
}

std::string JournalText(const std::vector<Step>& steps) {
  std::string text(kJournalMagic);
  for (const Step& step : steps) {
    AddField(text, step.in_place ? "rewrite" : "rename");
    AddField(text, step.path);
    AddField(text, step.temporary);
    AddField(text, step.backup);
    AddField(text, std::to_string(step.new_id.volume) + " " + std::to_string(step.new_id.index));
    AddField(text, step.old_content);
  }
  return text;
}

// The fields of a journal's text; empty when it is not a whole journal of this program.
std::vector<std::string> JournalFields(std::string_view text) {
  std::vector<std::string> fields;
  if (!text.starts_with(kJournalMagic)) return fields;
  text.remove_prefix(kJournalMagic.size());
  while (!text.empty()) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 20) return {};
    size_t length = 0;
    for (const char digit : text.substr(0, colon)) {
      if (digit < '0' || digit > '9') return {};
      length = length * 10 + static_cast<size_t>(digit - '0');
    }
    text.remove_prefix(colon + 1);
    if (length > text.size()) return {};
    fields.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  if (fields.size() % 6 != 0) return {};
  return fields;
}

// A journal directs renames of the files it names, so a later run follows only one that the
// running user made and nobody else may have changed, and only between names of the program's
// own pattern.
FileInfo PrivateFile() {
  FileInfo info;
  info.exists = true;
#ifndef _WIN32
  info.mode = 0600;
  info.owner = geteuid();
  info.group = getegid();
#endif
  return info;
}

bool IsTrustedJournal(const FileInfo& info) {
#ifdef _WIN32
  return info.regular;
#else
  return info.regular && info.owner == geteuid() && (info.mode & 077) == 0;
#endif
}

bool IsTemporaryOf(std::string_view name, std::string_view target) {
  return name.size() == target.size() + kTemporaryMark.size() + kRandomLength &&
         name.starts_with(target) && IsTemporaryName(name);
}

// Writes the journal into the first directory of the transaction that takes it; a transaction
// whose directories all refuse new files goes without one.
Status WriteJournal(const std::vector<Step>& steps, std::string& journal) {
  const std::string text = JournalText(steps);
  for (const Step& step : steps) {
    const std::string path = step.path + std::string(kJournalEnding);
    const Handle handle = CreateNew(path, PrivateFile());
    if (handle == kNoHandle) continue;
    const bool written = WriteAll(handle, text) && Sync(handle);
    const int error = LastError();
    Close(handle);
    if (!written) {
      RemoveFile(path);
      return FailStep(step, error);
    }
    SyncDirectory(step.directory);
    journal = path;
    return Status();
  }
  return Status();
}

std::string ReadWhole(const std::string& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  std::fclose(file);
  return text;
}

FileId ParseId(const std::string& text) {
  FileId id;
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) return id;
  id.volume = std::strtoull(text.c_str(), nullptr, 10);
  id.index = std::strtoull(text.c_str() + blank + 1, nullptr, 10);
  return id;
}

// Puts back what the journal's transaction replaced and removes its new files.
void RollBackJournal(const std::string& journal) {
  FileInfo info;
  if (Inspect(journal, info) != 0 || !IsTrustedJournal(info)) return;
  const std::string text = ReadWhole(journal);
  if (!text.starts_with(kJournalMagic) && !kJournalMagic.starts_with(text)) return;
  // A journal cut short was being written when its run was killed, before anything was replaced.
  const std::vector<std::string> fields = JournalFields(text);
  for (size_t i = 0; i < fields.size(); i += 6) {
    const std::string& target = fields[i + 1];
    const std::string& temporary = fields[i + 2];
    const std::string& backup = fields[i + 3];
    if (fields[i] == "rewrite") {
      const Handle handle = OpenForRewrite(target);
      if (handle == kNoHandle) continue;
      Rewrite(handle, fields[i + 5]);
      Close(handle);
      continue;
    }
    if (fields[i] != "rename" || !IsTemporaryOf(temporary, target) ||
        !IsTemporaryOf(backup, target)) {
      continue;
    }
    const FileId new_id = ParseId(fields[i + 4]);
    FileInfo now;
    Inspect(target, now);
    if (now.exists && now.id == new_id) {
      FileInfo saved;
      Inspect(backup, saved);
      if (saved.exists && saved.regular && !(saved.id == new_id)) {
        MoveOver(backup, target);
      } else {
        RemoveFile(target);  // a file that did not exist before
      }
    }
    FileInfo left;
    Inspect(temporary, left);
    if (left.exists && left.id == new_id) RemoveFile(temporary);
  }
  RemoveFile(journal);
}

bool IsKept(const std::string& path, const std::vector<KeptFile>& kept) {
  return std::any_of(kept.begin(), kept.end(),
                     [&](const KeptFile& file) { return NameSameFile(path, file.path); });
}

// What killed transactions left in the locked directories: journals are rolled back first, then
// the remaining temporary files of the program's pattern go. Each directory is listed once.
void ClearLeftovers(const std::vector<std::string>& directories,
                    const std::vector<KeptFile>& kept) {
  for (const std::string& directory : directories) {
    std::vector<std::string> journals, temporaries;
    std::error_code error;
    for (fs::directory_iterator it(NativePath(directory), error), end; !error && it != end;
         it.increment(error)) {
      const std::string name = NarrowName(it->path().filename());
      if (name.ends_with(kJournalEnding)) journals.push_back(Join(directory, name));
      if (IsTemporaryName(name)) temporaries.push_back(Join(directory, name));
    }
    for (const std::string& journal : journals) RollBackJournal(journal);
    for (const std::string& temporary : temporaries) {
      FileInfo info;
      Inspect(temporary, info);
      if (info.exists && info.regular && info.links == 1 && !IsKept(temporary, kept)) {
        RemoveFile(temporary);
      }
    }
  }
}

// The target opened for its rewrite in place, and its old content read for putting back.
Status OpenInPlace(Step& step) {
  step.handle = OpenForRewrite(step.path);
  if (step.handle == kNoHandle) {
    const int error = LastError();
    // Held open by a program that shares neither delete nor write access.
    if (error == EBUSY) return Status::Error(step.file->shown, "in use by another program");
    return FailStep(step, error);
  }
  if (!ReadAll(step.handle, step.old_content)) return FailStep(step, LastError());
  return Status();
}

// The new file beside the target, written whole (it is synced with the others afterwards). A
// target that cannot be replaced by a rename is opened for the rewrite instead, its old content
// read for putting back.
Status Prepare(Step& step) {
  // Looked at again under the lock: the clean-up may have put an old file back.
  if (const int error = Inspect(step.path, step.old); error != 0) return FailStep(step, error);
  const FileInfo& old = step.old;
  if (old.exists && !old.regular) return Status::Error(step.file->shown, "not a regular file");
  if (old.exists) {
#ifdef _WIN32
    if ((old.mode & FILE_ATTRIBUTE_READONLY) != 0) {
      return Status::Error(step.file->shown, "the file is read-only");
    }
    const Sharing sharing = SharingOf(step.path);
    step.in_place = old.links > 1 || sharing == Sharing::kInPlace;
#else
    // Even for root: a sysop who took every write bit off a file means it to stay.
    if ((old.mode & 0222) == 0) return Status::Error(step.file->shown, "the file is read-only");
    step.in_place = old.links > 1 || !MayRenameIn(step.directory, old) || !MayGiveOwner(old);
#endif
    if (step.in_place) return OpenInPlace(step);
#ifndef _WIN32
    // Whether the user may write the file: a rename needs no more, but the platform would refuse
    // to open for writing a file the user may not write. (On Windows the probe for delete
    // sharing asked that already; a probe for writing would collide with a reader's sharing.)
    const Handle probe = OpenForRewrite(step.path);
    if (probe == kNoHandle) return FailStep(step, LastError());
    Close(probe);
#endif
  }
  constexpr int kAttempts = 16;
  Handle handle = kNoHandle;
  for (int attempt = 0; attempt < kAttempts && handle == kNoHandle; ++attempt) {
    step.temporary = step.path + std::string(kTemporaryMark) + RandomSuffix();
    handle = CreateNew(step.temporary, old);
    if (handle == kNoHandle && LastError() != EEXIST) break;
  }
  if (handle == kNoHandle) {
    const int error = LastError();
    step.temporary.clear();
    return FailStep(step, error);
  }
  step.handle = handle;
  step.new_id = IdOf(handle);
  if (!WriteAll(handle, step.file->content)) return FailStep(step, LastError());
  StartWriteBack(handle);
#ifdef _WIN32
  step.backup = step.path + std::string(kTemporaryMark) + RandomSuffix();
#else
  step.backup = step.temporary;
#endif
  return Status();
}

// Each new file synced once, after all are written: their write-back, started as each was
// written, then runs together (measured 3 to 6 % faster a run than writing and syncing each in
// turn; syncing from one thread per file was slower).
Status SyncNewFiles(std::vector<Step>& steps) {
  for (Step& step : steps) {
    if (step.in_place) continue;
    const bool synced = Sync(step.handle);
    const int error = LastError();
    Close(step.handle);
    step.handle = kNoHandle;
    if (!synced) return FailStep(step, error);
  }
  return Status();
}

Status Commit(Step& step) {
  bool done = false;
  if (step.in_place) {
    done = Rewrite(step.handle, step.file->content);
  } else if (step.old.exists) {
    done = Exchange(step.temporary, step.path, step.backup);
  } else {
    done = MoveOver(step.temporary, step.path);
  }
  if (!done) {
    const int error = LastError();
    // A rewrite that failed half way holds part of the new content.
    if (step.in_place) Rewrite(step.handle, step.old_content);
    return FailStep(step, error);
  }
  step.replaced = true;
  return Status();
}

void PutBack(Step& step) {
  if (!step.replaced) return;
  if (step.in_place) {
    Rewrite(step.handle, step.old_content);
  } else if (step.old.exists) {
    MoveOver(step.backup, step.path);
  } else {
    RemoveFile(step.path);
  }
  step.replaced = false;
}

// Closes what is open and removes the files the transaction made that are not in place.
void Finish(std::vector<Step>& steps) {
  for (Step& step : steps) {
    if (step.handle != kNoHandle) Close(step.handle);
    step.handle = kNoHandle;
    if (step.in_place) continue;
    FileInfo left;
    if (!step.temporary.empty() && Inspect(step.temporary, left) == 0 && left.exists) {
      RemoveFile(step.temporary);
    }
    if (step.backup != step.temporary && Inspect(step.backup, left) == 0 && left.exists) {
      RemoveFile(step.backup);
    }
  }
}

Status Run(std::vector<Step>& steps, const std::vector<KeptFile>& kept) {
  if (Status checked = CheckTargets(steps, kept); !checked.ok()) return checked;
  Locks locks;
  if (Status locked = locks.Acquire(steps); !locked.ok()) return locked;
  ClearLeftovers(locks.directories(), kept);
  for (Step& step : steps) {
    if (Status prepared = Prepare(step); !prepared.ok()) return prepared;
  }
  if (Status synced = SyncNewFiles(steps); !synced.ok()) return synced;
  // One file put in place by a rename needs no journal: the rename is the whole commit.
  std::string journal;
  if (steps.size() > 1 || steps.front().in_place) {
    if (Status written = WriteJournal(steps, journal); !written.ok()) return written;
  }
  Status status;
  for (Step& step : steps) {
    status = Commit(step);
    if (!status.ok()) break;
  }
  if (!status.ok()) {
    for (size_t i = steps.size(); i-- > 0;) PutBack(steps[i]);
  }
  for (const std::string& directory : locks.directories()) SyncDirectory(directory);
  if (!journal.empty()) RemoveFile(journal);
  return status;
}

}  // namespace

Status ReplaceFiles(const std::vector<FileReplacement>& files, const std::vector<KeptFile>& kept) {
  if (files.empty()) return Status();
  std::vector<Step> steps(files.size());
  for (size_t i = 0; i < files.size(); ++i) steps[i].file = &files[i];
  Status status = Run(steps, kept);
  Finish(steps);
  return status;
}

Status ReplaceSingleFile(const std::string& target, const std::string& shown,
                         std::string_view content) {
  return ReplaceFiles({FileReplacement{target, shown, content}});
}

bool NameSameFile(const std::string& a, const std::string& b) {
  FileInfo info_a, info_b;
  if (Inspect(a, info_a) == 0 && Inspect(b, info_b) == 0 && info_a.exists && info_b.exists) {
    return info_a.id == info_b.id;
  }
  return SameNames(RealPath(a), RealPath(b));
}

}  // namespace velomire
