#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>

#include <memory>

#include "platform/descriptor.h"
#include "platform/trusted_path.h"
#endif

namespace velomire {
namespace {

using StatInfo = InputFile::StatInfo;

// Only a regular file is read: a directory fails as the system names it, anything else (a FIFO,
// a device) as not a regular file.
Status RefuseUnlessRegular(const StatInfo& info, const std::string& shown_path) {
  switch (info.st_mode & S_IFMT) {
    case S_IFREG:
      return Status();
    case S_IFDIR:
      return Status::FromErrno(shown_path, EISDIR);
    default:
      return Status::Error(shown_path, "Not a regular file");
  }
}

#ifdef _WIN32
int StatOpen(int fd, StatInfo& info) { return _fstat64(fd, &info); }
int CloseDescriptor(int fd) { return _close(fd); }
int ReadSome(int fd, char* buffer, size_t size) {
  constexpr size_t kLargestRead = size_t{1} << 30;  // _read takes an unsigned count
  return _read(fd, buffer, static_cast<unsigned>(size < kLargestRead ? size : kLargestRead));
}
// Windows has no FIFOs among the files of a directory, and its devices of reserved names ("CON",
// "COM1") are refused by their type before they are opened, so its opens need no such flag.
bool StopBlocking(int) { return true; }
// _stat64 and _fstat64 give no file index to compare.
bool SameFile(const StatInfo&, const StatInfo&) { return true; }

Status OpenChecked(const std::string& path, const std::string& shown, StatInfo& seen, int& fd) {
  if (_stat64(path.c_str(), &seen) != 0) return Status::FromErrno(shown, errno);
  if (Status regular = RefuseUnlessRegular(seen, shown); !regular.ok()) return regular;
  fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
  return fd < 0 ? Status::FromErrno(shown, errno) : Status();
}
#else
int StatOpen(int fd, StatInfo& info) { return fstat(fd, &info); }
int CloseDescriptor(int fd) { return close(fd); }
ssize_t ReadSome(int fd, char* buffer, size_t size) { return read(fd, buffer, size); }

// Without following a link and without blocking, so that a FIFO with no writer cannot hold the
// open.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

// Reads of the regular file then behave as they always do. The file status flags are the ones
// it was opened with, so none is read back.
bool StopBlocking(int fd) { return fcntl(fd, F_SETFL, kOpenFlags & ~O_NONBLOCK) == 0; }
bool SameFile(const StatInfo& seen, const StatInfo& opened) {
  return seen.st_dev == opened.st_dev && seen.st_ino == opened.st_ino;
}

// `leaf` judged by what the walk's own handle on it showed (`seen`), then opened in the folder
// `folder` the walk stands in.
Status OpenInFolder(int folder, const std::string& leaf, const StatInfo& seen,
                    const std::string& shown, int& fd) {
  if (seen.st_mode == 0) return Status::FromErrno(shown, ENOENT);
  if (Status regular = RefuseUnlessRegular(seen, shown); !regular.ok()) return regular;
  fd = openat(folder, leaf.c_str(), kOpenFlags);
  return fd < 0 ? Status::FromErrno(shown, errno) : Status();
}

// An absolute `path` split into its folder part (with its last "/") and one name in it;
// false for a relative path or one without such a name.
bool SplitFolder(const std::string& path, std::string_view& folder, std::string& name) {
  std::string_view last;
  if (!path.starts_with('/') || !SplitLastName(path, folder, last)) return false;
  name = last;
  return true;
}

}  // namespace

// A walk's handle on the folder it ended in, as the folder's path named it, with the look the
// walk had of it, for the next file of that folder to be opened without walking there again.
// Kept only where the walk went straight (no link followed, no ".."), so that the folder is the
// one its names lead to; used only by the identity that judged the walk.
struct PathRules::OpenedFolder {
  Descriptor handle;
  std::string path;  // the folder part of the paths that name it, with its last "/"
  WalkEnd end;
  uid_t judged_for = 0;
};

namespace {

// `name` in the folder `held` stands for: judged as the last name of a walk, its look in
// `seen`. False, trying nothing, where `held` stands for no folder of `path` or the name is a
// link, which a walk of its own follows.
bool LookBeside(const PathRules::OpenedFolder* held, const std::string& path,
                const std::string& shown, std::string& name, StatInfo& seen, Status& status) {
  std::string_view folder;
  if (held == nullptr || !held->handle.valid() || held->judged_for != geteuid() ||
      !SplitFolder(path, folder, name) || folder != held->path) {
    return false;
  }
  bool link = false;
  LeafHandle look;
  status =
      JudgeNameBeside(held->handle.get(), held->end, name, shown, RunJudge(shown), link, &look);
  seen = look.data;
  return !status.ok() || !link;
}

// The folder is reached by the walk the screens' folders are reached by (links only of the
// running user or root; for a run as root, trusted ground only), or through `held` where that
// holds it already; a folder walked to straight is kept in `held` for the next file.
Status OpenChecked(const std::string& path, const std::string& shown, StatInfo& seen, int& fd,
                   std::shared_ptr<PathRules::OpenedFolder>* held = nullptr) {
  std::string leaf;
  Status beside;
  if (LookBeside(held != nullptr ? held->get() : nullptr, path, shown, leaf, seen, beside)) {
    if (!beside.ok()) return beside;
    return OpenInFolder((*held)->handle.get(), leaf, seen, shown, fd);
  }
  int folder = -1;
  WalkEnd end;
  if (Status walked = WalkToName(path, shown, RunJudge(shown), folder, leaf, seen, &end);
      !walked.ok()) {
    return walked;
  }
  Descriptor handle(folder);
  Status status = OpenInFolder(handle.get(), leaf, seen, shown, fd);
  std::string_view folder_path;
  std::string name;
  if (held != nullptr && end.straight && SplitFolder(path, folder_path, name)) {
    *held = std::make_shared<PathRules::OpenedFolder>(
        PathRules::OpenedFolder{std::move(handle), std::string(folder_path), end, geteuid()});
  }
  return status;
}
#endif

}  // namespace

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
  if (descriptor_ >= 0) CloseDescriptor(descriptor_);
  descriptor_ = -1;
  opened_size_ = 0;
}

Status InputFile::Open(const PathRules& rules, std::string_view path) {
  Close();
  // The path as written is looked at by opening it; only where that fails do the rules look for
  // another spelling, and a path they find no other for fails as that open did.
  std::string tried;
  Status first;
  const PathRules::Look open_there = [&](const std::string& system_path) {
    tried = system_path;
    first = OpenFound(system_path, path, &rules);
    return first.ok();
  };
  std::string system_path;
  if (Status resolved = rules.Resolve(path, system_path, open_there); !resolved.ok()) {
    return resolved;
  }
  if (descriptor_ >= 0 || (!tried.empty() && system_path == tried)) return first;
  return OpenFound(system_path, path, &rules);
}

Status InputFile::OpenSystemPath(const std::string& system_path, std::string_view shown_path) {
  return OpenFound(system_path, shown_path, nullptr);
}

Status InputFile::OpenFound(const std::string& system_path, std::string_view shown_path,
                            const PathRules* rules) {
  Close();
  shown_path_.assign(shown_path);
  // The type is looked at before the open, since opening a device can already act on it (a
  // serial line raises its modem's DTR), and again after, for a file swapped in between.
  StatInfo seen{};
#ifdef _WIN32
  (void)rules;
  Status opened = OpenChecked(system_path, shown_path_, seen, descriptor_);
#else
  Status opened = OpenChecked(system_path, shown_path_, seen, descriptor_,
                              rules != nullptr ? &rules->opened_folder() : nullptr);
#endif
  if (!opened.ok()) return opened;
  return CheckOpened(seen);
}

#ifndef _WIN32
Status InputFile::OpenWalked(int folder, const std::string& leaf, const StatInfo& seen,
                             std::string_view shown_path) {
  Close();
  shown_path_.assign(shown_path);
  if (Status opened = OpenInFolder(folder, leaf, seen, shown_path_, descriptor_); !opened.ok()) {
    return opened;
  }
  return CheckOpened(seen);
}
#endif

Status InputFile::CheckOpened(const StatInfo& seen) {
  StatInfo info{};
  Status status = StatOpen(descriptor_, info) != 0 ? Status::FromErrno(shown_path_, errno)
                                                   : RefuseUnlessRegular(info, shown_path_);
  if (status.ok() && !SameFile(seen, info)) {
    status = Status::Error(shown_path_, "replaced by another file while being looked at");
  }
  if (status.ok() && !StopBlocking(descriptor_)) status = Status::FromErrno(shown_path_, errno);
  // A file that failed to open is left closed, so that a later read cannot use it.
  if (!status.ok()) Close();
  if (status.ok()) opened_size_ = static_cast<std::uint64_t>(info.st_size);
  return status;
}

Status InputFile::Read(char* buffer, size_t size, size_t& count) {
  count = 0;
  if (descriptor_ < 0) return Status::Error(shown_path_, "file is not open");
  // A read may return less than asked before the end of the file (a signal, a network file
  // system), so only a read of nothing ends it.
  while (count < size) {
    const auto got = ReadSome(descriptor_, buffer + count, size - count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Status::FromErrno(shown_path_, errno);
    if (got == 0) break;
    count += static_cast<size_t>(got);
  }
  return Status();
}

Status InputFile::Size(std::uint64_t& size) const {
  if (descriptor_ < 0) return Status::Error(shown_path_, "file is not open");
  StatInfo info{};
  if (StatOpen(descriptor_, info) != 0) return Status::FromErrno(shown_path_, errno);
  size = static_cast<std::uint64_t>(info.st_size);
  return Status();
}

}  // namespace velomire
