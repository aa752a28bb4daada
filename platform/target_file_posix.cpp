// The target's file operations on POSIX systems: the path walked from "/" one directory handle
// at a time, every change made relative to the handle of the target's folder.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/target_file.h"
#include "platform/trusted_path.h"

namespace velomire {
namespace {

// The access ACL, which a replaced file must keep.
constexpr char kAcl[] = "system.posix_acl_access";

FileId IdOf(const struct stat& data) { return {data.st_dev, data.st_ino}; }

bool HasOwner(int fd, uid_t owner, gid_t group) {
  struct stat data {};
  return fstat(fd, &data) == 0 && data.st_uid == owner && data.st_gid == group;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Reads at most `most` bytes; false when the file holds more or cannot be read.
bool ReadAll(int fd, std::string& bytes, std::uint64_t most) {
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    bytes.append(buffer, static_cast<size_t>(count));
    offset += count;
    if (bytes.size() > most) {
      errno = EFBIG;
      return false;
    }
  }
}

// Whether the file `fd` stays whole and readable through `fd` once a rename has replaced it, with
// its name never missing on the way: true on the local file systems below. FUSE and NFS move a
// file held open aside to a name of their own before a rename over it, so that for a moment the
// name leads nowhere; elsewhere the file is not held through the rename.
bool KeepsReplacedFileReadable(int fd) {
  struct statfs data {};
  if (fstatfs(fd, &data) != 0) return false;
  switch (data.f_type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// The names of the temporary pattern in the folder `folder`, listed through that handle from its
// start (none where the run may not read the folder: then its handle cannot list).
std::vector<std::string> TemporaryNamesIn(int folder) {
  std::vector<std::string> names;
  alignas(dirent64) char buffer[32768];
  if (lseek(folder, 0, SEEK_SET) != 0) return names;
  for (;;) {
    const ssize_t got = getdents64(folder, buffer, sizeof buffer);
    if (got <= 0) return names;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      if (IsTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
}

bool WriteAll(int fd, std::string_view bytes, off_t offset = 0) {
  while (!bytes.empty()) {
    const ssize_t count = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(count));
    offset += count;
  }
  return true;
}

// The extended attributes of the file `fd`, the ACL among them, as name and value; false, with
// errno, where they cannot be listed or the ACL cannot be read.
bool ReadAttributes(int fd, std::vector<ExtendedAttribute>& attributes) {
  const ssize_t size = flistxattr(fd, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  if (size == 0) return true;
  std::string names(static_cast<size_t>(size), '\0');
  const ssize_t listed = flistxattr(fd, names.data(), names.size());
  if (listed < 0) return false;
  names.resize(static_cast<size_t>(listed));
  for (size_t start = 0; start < names.size();) {
    std::string name = names.c_str() + start;
    start += name.size() + 1;
    const ssize_t length = fgetxattr(fd, name.c_str(), nullptr, 0);
    std::string value(static_cast<size_t>(std::max<ssize_t>(length, 0)), '\0');
    const ssize_t got = length < 0 ? -1 : fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && name == kAcl) return false;
    if (got < 0) continue;
    value.resize(static_cast<size_t>(got));
    attributes.push_back({std::move(name), std::move(value)});
  }
  return true;
}

// The attributes given to the file `fd`. Those the run may not set (another owner's, the system's
// own) stay behind, but the ACL: without it the new file's group bits, which show the ACL's mask,
// would be the owning group's own access. False, with errno, when the ACL could not be given.
bool WriteAttributes(int fd, const std::vector<ExtendedAttribute>& attributes) {
  for (const ExtendedAttribute& attribute : attributes) {
    if (fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0) !=
            0 &&
        attribute.name == kAcl) {
      return false;
    }
  }
  return true;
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
  RemoveTemporary();
  shown_ = std::move(other.shown_);
  name_ = std::move(other.name_);
  facts_ = other.facts_;
  directory_id_ = other.directory_id_;
  folder_ = std::move(other.folder_);
  leaf_ = std::move(other.leaf_);
  made_ = other.made_;
  in_place_ = other.in_place_;
  temporary_ = std::exchange(other.temporary_, {});
  old_content_ = std::move(other.old_content_);
  attributes_ = std::move(other.attributes_);
  file_fd_ = std::move(other.file_fd_);
  temporary_fd_ = std::move(other.temporary_fd_);
  mode_ = other.mode_;
  owner_ = other.owner_;
  group_ = other.group_;
  return *this;
}

TargetFile::~TargetFile() { RemoveTemporary(); }

bool TargetFile::HoldsFolderOf(const std::string& path) const {
  std::string_view folder, name;
  return folder_ != nullptr && !folder_->names.empty() && SplitLastName(path, folder, name) &&
         folder == folder_->names;
}

Status TargetFile::OpenFolder(const std::string& path, const std::string& shown,
                              const TargetFile* beside) {
  shown_ = shown;
  if (path.empty()) return Fail(ENOENT);
  std::string_view folder, name;
  const bool one_name = SplitLastName(path, folder, name);
  if (beside != nullptr && beside->HoldsFolderOf(path)) {
    bool link = false;
    const std::shared_ptr<Folder>& shared = beside->folder_;
    const StepJudge judge = RunJudge(shown, shared->user);
    if (Status judged = JudgeNameBeside(shared->fd.get(), shared->end, std::string(name), shown,
                                        judge, link, &leaf_);
        !judged.ok()) {
      return judged;
    }
    // A link is followed by a walk of its own.
    if (!link) {
      folder_ = shared;
      name_ = name;
      directory_id_ = beside->directory_id_;
      return Status();
    }
  }
  auto opened = std::make_shared<Folder>();
  opened->user = geteuid();
  int directory = -1;
  if (Status walked = WalkToParent(path, shown, RunJudge(shown, opened->user), directory, name_,
                                   &opened->end, &leaf_);
      !walked.ok()) {
    return walked;
  }
  opened->fd.Reset(directory);
  // A new file gets the running user's group, or in a set-group-ID folder the folder's.
  opened->group = (opened->end.data.st_mode & S_ISGID) != 0 ? opened->end.data.st_gid : getegid();
  if (one_name && opened->end.straight) opened->names = folder;
  directory_id_ = IdOf(opened->end.data);
  folder_ = std::move(opened);
  return Status();
}

bool TargetFile::FoundFile(FileId& id) const {
  if (!leaf_.fd.valid()) return false;
  id = IdOf(leaf_.data);
  return true;
}

Status TargetFile::FindFile(Descriptor& found, struct stat& seen, bool& walked) {
  const int folder = folder_fd();
  // Another run may have renamed over the name before this one took the lock.
  walked = leaf_.fd.valid() && fstatat(folder, name_.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(seen, leaf_.data);
  if (walked) {
    found = std::move(leaf_.fd);
    return Status();
  }
  leaf_.fd.Reset();
  // The name opened once, without following a link and without opening what it holds, so that no
  // device or FIFO is woken by the run.
  found.Reset(openat(folder, name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!found.valid()) return errno == ENOENT ? Status() : Fail(errno);
  return fstat(found.get(), &seen) == 0 ? Status() : Fail(errno);
}

bool TargetFile::Writable() {
  // A folder the run may not write keeps its entries.
  if (folder_->writable < 0) {
    folder_->writable = faccessat(folder_fd(), ".", W_OK | X_OK, AT_EACCESS) == 0 ? 1 : 0;
  }
  return folder_->writable == 1;
}

// A file on the folder's own device is on the folder's file system: asked once.
bool TargetFile::KeepsReadable(const struct stat& seen) {
  const bool beside = seen.st_dev == folder_->end.data.st_dev;
  if (beside && folder_->keeps_readable >= 0) return folder_->keeps_readable == 1;
  const bool keeps = KeepsReplacedFileReadable(file_fd_.get());
  if (beside) folder_->keeps_readable = keeps ? 1 : 0;
  return keeps;
}

Status TargetFile::OpenFile() {
  // The file looked at is opened through the handle that found it.
  Descriptor found;
  struct stat seen {};
  bool walked = false;
  if (Status looked = FindFile(found, seen, walked); !looked.ok() || !found.valid()) return looked;
  if (S_ISDIR(seen.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(seen.st_mode)) return Status::Error(shown_, "not a regular file");
  // Even for root: a sysop who took every write bit off a file means it to stay.
  if ((seen.st_mode & 0222) == 0) return Status::Error(shown_, "the file is read-only");
  if (static_cast<std::uint64_t>(seen.st_size) > kLargestTarget) {
    return Status::Error(shown_, "larger than 16 MiB, which no file this program writes is");
  }
  const std::string handle = "/proc/self/fd/" + std::to_string(found.get());
  // The handle's file itself, whatever its name is now: what `seen` shows.
  file_fd_.Reset(open(handle.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  // On FUSE (ntfs-3g) a file renamed over gives its number to a new one, so that the name seems
  // to lead to the walk's handle still, which then opens nothing: the name is opened afresh.
  if (!file_fd_.valid() && errno == ENOENT && walked) return OpenFile();
  if (!file_fd_.valid()) return Fail(errno);
  facts_ = {true, IdOf(seen), static_cast<std::uint32_t>(seen.st_nlink)};
  mode_ = seen.st_mode & 07777;
  owner_ = seen.st_uid;
  group_ = seen.st_gid;
  // In a sticky folder only the file's owner, the folder's and the administrator may rename over
  // the file.
  const struct stat& directory = folder_->end.data;
  const uid_t user = folder_->user;
  in_place_ = (directory.st_mode & S_ISVTX) != 0 && user != 0 && user != directory.st_uid &&
              user != seen.st_uid;
  in_place_ = in_place_ || !Writable();
  if (!ReadAttributes(file_fd_.get(), attributes_)) return Fail(errno);
  // What a put-back needs of the old content. A file replaced by a rename is held open through
  // it where the file system keeps it readable so (nothing is read unless a step fails); one
  // rewritten in place, or on a file system that would move the held file aside for a moment,
  // has its content read now, and the latter is closed.
  if (!in_place_ && KeepsReadable(seen)) return Status();
  if (!ReadAll(file_fd_.get(), old_content_, kLargestTarget)) return Fail(errno);
  if (!in_place_) file_fd_.Reset();
  return Status();
}

Status TargetFile::ReadOldContent(std::string& bytes) const {
  if (!file_fd_.valid() || in_place_) {
    bytes = old_content_;
    return Status();
  }
  return ReadAll(file_fd_.get(), bytes, kLargestTarget) ? Status() : Fail(errno);
}

Status TargetFile::CreateTemporary() {
  constexpr int kAttempts = 16;
  const int folder = folder_fd();
  // 0666 for a new screen, so that the BBS, which may run as another user, can read it (umask
  // applies). One that replaces a file is made with the old file's permissions where it is born
  // with the old file's owner and group, so that it is never more open than the old file; else it
  // starts private and takes the old file's mode below.
  const bool born_owned = owner_ == folder_->user && group_ == folder_->group;
  const mode_t mode = !facts_.exists ? 0666 : born_owned ? (mode_ & 0777) : 0600;
  for (int attempt = 0; attempt < kAttempts && !temporary_fd_.valid(); ++attempt) {
    temporary_ = TemporaryNameFor(name_);
    temporary_fd_.Reset(openat(folder, temporary_.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!temporary_fd_.valid() && errno != EEXIST) break;
  }
  if (!temporary_fd_.valid()) {
    const int error = errno;
    temporary_.clear();
    return Fail(error);
  }
  if (!facts_.exists) return Status();
  return GiveOldOwnerAndMode(born_owned) ? Status() : DropTemporary(errno);
}

bool TargetFile::GiveOldOwnerAndMode(bool born_owned) {
  const int fd = temporary_fd_.get();
  // What the file system gave a file born with the old owner (the umask, a folder's default ACL,
  // a file system's own owners may differ from what was asked): only what differs is changed.
  struct stat made {};
  made.st_mode = 0600;
  if (born_owned && fstat(fd, &made) != 0) return false;
  const bool owned = born_owned && made.st_uid == owner_ && made.st_gid == group_;
  // Owner before mode: a change of owner clears the set-user-ID bits. Another user's owner only
  // root may give; a group, any member of it.
  if (!owned) {
    // Private until it has the old file's owner (the file system chose another).
    if ((made.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) return false;
    if (folder_->user == 0) {
      // A file system without owners (ntfs-3g, vfat) refuses any change but gives every file the
      // owner the target has.
      if (fchown(fd, owner_, group_) != 0 && !HasOwner(fd, owner_, group_)) return false;
    } else {
      (void)fchown(fd, static_cast<uid_t>(-1), group_);
    }
  }
  if (!WriteAttributes(fd, attributes_)) return false;
  // Setting the ACL sets the group bits, and may drop set-group-ID.
  const bool mode_kept = owned && attributes_.empty() && (made.st_mode & 07777) == mode_;
  return mode_kept || fchmod(fd, mode_) == 0;
}

Status TargetFile::DropTemporary(int error) {
  RemoveTemporary();
  return Fail(error);
}

Status TargetFile::WriteTemporary(std::string_view bytes) {
  if (Status made = CreateTemporary(); !made.ok()) return made;
  if (!WriteAll(temporary_fd_.get(), bytes)) return DropTemporary(errno);
  // Only started here, so that the temporaries of a set go to the disk together; SyncTemporary
  // waits for each.
  (void)sync_file_range(temporary_fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  return Status();
}

Status TargetFile::SyncTemporary() {
  if (fsync(temporary_fd_.get()) != 0) return DropTemporary(errno);
  temporary_fd_.Reset();
  return Status();
}

Status TargetFile::MoveIntoPlace() {
  const int folder = folder_fd();
  if (renameat(folder, temporary_.c_str(), folder, name_.c_str()) != 0) return Fail(errno);
  temporary_.clear();
  if (!facts_.exists) made_ = CurrentId();
  return Status();
}

void TargetFile::RemoveTemporary() {
  temporary_fd_.Reset();
  if (!temporary_.empty()) (void)RemoveName(temporary_);
  temporary_.clear();
}

bool TargetFile::RemoveName(const std::string& name) {
  return unlinkat(folder_fd(), name.c_str(), 0) == 0 || errno == ENOENT;
}

FileId TargetFile::CurrentId() const {
  struct stat data {};
  if (fstatat(folder_fd(), name_.c_str(), &data, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return IdOf(data);
}

Status TargetFile::Rewrite(std::string_view bytes) {
  const int fd = file_fd_.get();
  if (!WriteAll(fd, bytes) || ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
      fsync(fd) != 0) {
    return Fail(errno);
  }
  return Status();
}

Status TargetFile::SyncFolder() {
  if (fsync(folder_fd()) == 0) return Status();
  // A folder the run may write but not read has only a handle that cannot sync.
  if (errno == EBADF)
    return Status::Error(shown_, "its folder cannot be synced (it may not be read)");
  return Fail(errno);
}

std::vector<std::string> TargetFile::RemoveLeftovers(const std::vector<FileId>& spared) {
  std::vector<std::string> failed;
  for (const std::string& name : TemporaryNamesIn(folder_fd())) {
    struct stat data {};
    if (fstatat(folder_fd(), name.c_str(), &data, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool ours = S_ISREG(data.st_mode) && data.st_uid == folder_->user && data.st_nlink == 1 &&
                      std::find(spared.begin(), spared.end(), IdOf(data)) == spared.end();
    if (ours && !RemoveName(name)) failed.push_back(name);
  }
  return failed;
}

}  // namespace velomire
