// The target's file operations on POSIX systems: the path walked from "/" one directory handle
// at a time, every change made relative to the handle of the target's directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/target_file.h"
#include "platform/trusted_path.h"

namespace velomire {
namespace {

FileId IdOf(const struct stat& data) { return {data.st_dev, data.st_ino}; }

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool HasOwner(int fd, uid_t owner, gid_t group) {
  struct stat data {};
  return fstat(fd, &data) == 0 && data.st_uid == owner && data.st_gid == group;
}

bool ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    bytes.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  for (off_t offset = 0; !bytes.empty();) {
    const ssize_t count = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(count));
    offset += count;
  }
  return true;
}

// The extended attributes of `from`, the ACL among them, given to `to`; those the run may not set
// (another owner's, the system's own) stay behind.
void CopyAttributes(int from, int to) {
  const ssize_t size = flistxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::string names(static_cast<size_t>(size), '\0');
  const ssize_t listed = flistxattr(from, names.data(), names.size());
  if (listed <= 0) return;
  names.resize(static_cast<size_t>(listed));
  for (size_t start = 0; start < names.size();) {
    const std::string name = names.c_str() + start;
    start += name.size() + 1;
    const ssize_t length = fgetxattr(from, name.c_str(), nullptr, 0);
    if (length < 0) continue;
    std::string value(static_cast<size_t>(length), '\0');
    const ssize_t got = fgetxattr(from, name.c_str(), value.data(), value.size());
    if (got < 0) continue;
    (void)fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(got), 0);
  }
}

}  // namespace

bool IdOfPath(const std::string& path, FileId& id) {
  struct stat data {};
  if (stat(path.c_str(), &data) != 0) return false;
  id = IdOf(data);
  return true;
}

TargetFile::TargetFile(TargetFile&& other) noexcept { *this = std::move(other); }

TargetFile& TargetFile::operator=(TargetFile&& other) noexcept {
  if (this == &other) return *this;
  CloseFd(directory_fd_);
  CloseFd(file_fd_);
  shown_ = std::move(other.shown_);
  name_ = std::move(other.name_);
  facts_ = other.facts_;
  directory_id_ = other.directory_id_;
  in_place_ = other.in_place_;
  old_content_ = std::move(other.old_content_);
  directory_fd_ = std::exchange(other.directory_fd_, -1);
  file_fd_ = std::exchange(other.file_fd_, -1);
  mode_ = other.mode_;
  owner_ = other.owner_;
  group_ = other.group_;
  return *this;
}

TargetFile::~TargetFile() {
  CloseFd(directory_fd_);
  CloseFd(file_fd_);
}

Status TargetFile::Open(const std::string& path, const std::string& shown) {
  shown_ = shown;
  if (path.empty()) return Fail(ENOENT);
  if (Status opened = WalkToParent(path, shown, RunJudge(shown), directory_fd_, name_);
      !opened.ok()) {
    return opened;
  }
  struct stat directory {};
  if (fstat(directory_fd_, &directory) != 0) return Fail(errno);
  directory_id_ = IdOf(directory);
  struct stat seen {};
  if (fstatat(directory_fd_, name_.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Status() : Fail(errno);
  }
  if (S_ISDIR(seen.st_mode)) return Fail(EISDIR);
  // Never opened, so that no device or FIFO is woken by the run.
  if (!S_ISREG(seen.st_mode)) return Status::Error(shown, "not a regular file");
  // Even for root: a sysop who took every write bit off a file means it to stay.
  if ((seen.st_mode & 0222) == 0) return Status::Error(shown, "the file is read-only");
  file_fd_ =
      openat(directory_fd_, name_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file_fd_ < 0) return Fail(errno);
  struct stat opened {};
  if (fstat(file_fd_, &opened) != 0) return Fail(errno);
  if (!S_ISREG(opened.st_mode) || !(IdOf(opened) == IdOf(seen))) {
    return Status::Error(shown, "replaced by another file while being looked at");
  }
  facts_ = {true, IdOf(opened), static_cast<std::uint32_t>(opened.st_nlink)};
  mode_ = opened.st_mode & 07777;
  owner_ = opened.st_uid;
  group_ = opened.st_gid;
  if (!ReadAll(file_fd_, old_content_)) return Fail(errno);
  // In a sticky directory only the file's owner, the directory's and the administrator may rename
  // over the file.
  const uid_t user = geteuid();
  in_place_ = (directory.st_mode & S_ISVTX) != 0 && user != 0 && user != directory.st_uid &&
              user != opened.st_uid;
  // A directory the run may not write keeps its entries.
  in_place_ = in_place_ || faccessat(directory_fd_, ".", W_OK | X_OK, AT_EACCESS) != 0;
  return Status();
}

Status TargetFile::WriteTemporary(std::string_view bytes, std::string& temporary) {
  constexpr int kAttempts = 16;
  int fd = -1;
  for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
    temporary = TemporaryNameFor(name_);
    // 0666 for a new screen, so that the BBS, which may run as another user, can read it (umask
    // applies); one that replaces a file starts private and takes the old file's mode below.
    fd = openat(directory_fd_, temporary.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, facts_.exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    temporary.clear();
    return Fail(error);
  }
  bool kept = true;
  if (facts_.exists) {
    // Owner before mode: a change of owner clears the set-user-ID bits. Another user's owner
    // only root may give; a group, any member of it.
    if (geteuid() == 0) {
      // A file system without owners (ntfs-3g, vfat) refuses any change but gives every file
      // the owner the target has.
      kept = fchown(fd, owner_, group_) == 0 || HasOwner(fd, owner_, group_);
    } else {
      (void)fchown(fd, static_cast<uid_t>(-1), group_);
    }
    if (kept) CopyAttributes(file_fd_, fd);
    kept = kept && fchmod(fd, mode_) == 0;
  }
  const bool written = kept && WriteAll(fd, bytes) && fsync(fd) == 0;
  const int error = errno;
  close(fd);
  if (!written) {
    unlinkat(directory_fd_, temporary.c_str(), 0);
    temporary.clear();
    return Fail(error);
  }
  return Status();
}

Status TargetFile::MoveIntoPlace(const std::string& temporary) {
  if (renameat(directory_fd_, temporary.c_str(), directory_fd_, name_.c_str()) != 0) {
    return Fail(errno);
  }
  return Status();
}

bool TargetFile::RemoveName(const std::string& name) {
  return unlinkat(directory_fd_, name.c_str(), 0) == 0 || errno == ENOENT;
}

FileId TargetFile::CurrentId() const {
  struct stat data {};
  if (fstatat(directory_fd_, name_.c_str(), &data, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return IdOf(data);
}

Status TargetFile::Rewrite(std::string_view bytes) {
  if (!WriteAll(file_fd_, bytes) || ftruncate(file_fd_, static_cast<off_t>(bytes.size())) != 0 ||
      fsync(file_fd_) != 0) {
    return Fail(errno);
  }
  return Status();
}

void TargetFile::SyncDirectory() { (void)fsync(directory_fd_); }

std::vector<std::string> TargetFile::RemoveLeftovers(const std::vector<FileId>& spared) {
  std::vector<std::string> names, failed;
  const int listing = openat(directory_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* directory = listing < 0 ? nullptr : fdopendir(listing);
  if (directory == nullptr) {
    if (listing >= 0) close(listing);
    return failed;
  }
  // A listing of its own: readdir is safe on it (readdir_r is the deprecated one).
  // cppcheck-suppress readdirCalled
  while (const dirent* entry = readdir(directory)) {
    if (IsTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(directory);
  for (const std::string& name : names) {
    struct stat data {};
    if (fstatat(directory_fd_, name.c_str(), &data, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool ours = S_ISREG(data.st_mode) && data.st_uid == geteuid() && data.st_nlink == 1 &&
                      std::find(spared.begin(), spared.end(), IdOf(data)) == spared.end();
    if (ours && !RemoveName(name)) failed.push_back(name);
  }
  return failed;
}

}  // namespace velomire
