#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velomire {
namespace {

#ifdef _WIN32
using StatInfo = struct _stat64;
int StatPath(const std::string& path, StatInfo& info) { return _stat64(path.c_str(), &info); }
int StatOpen(int fd, StatInfo& info) { return _fstat64(fd, &info); }
int OpenForReading(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }
// Windows has no FIFOs among the files of a directory, and its devices of reserved names ("CON",
// "COM1") are refused by their type before they are opened, so its opens need no such flag.
bool StopBlocking(int) { return true; }
int ReadSome(int fd, char* buffer, size_t size) {
  constexpr size_t kLargestRead = size_t{1} << 30;  // _read takes an unsigned count
  return _read(fd, buffer, static_cast<unsigned>(size < kLargestRead ? size : kLargestRead));
}
int CloseDescriptor(int fd) { return _close(fd); }
#else
using StatInfo = struct stat;
int StatPath(const std::string& path, StatInfo& info) { return stat(path.c_str(), &info); }
int StatOpen(int fd, StatInfo& info) { return fstat(fd, &info); }
// Without blocking, so that a FIFO with no writer cannot hold the open; a FIFO put in the file's
// place between the two looks at its type is still refused after the open.
int OpenForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}
// Reads of the regular file then behave as they always do.
bool StopBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}
ssize_t ReadSome(int fd, char* buffer, size_t size) { return read(fd, buffer, size); }
int CloseDescriptor(int fd) { return close(fd); }
#endif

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

}  // namespace

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
  if (descriptor_ >= 0) CloseDescriptor(descriptor_);
  descriptor_ = -1;
}

Status InputFile::Open(const PathRules& rules, std::string_view path) {
  Close();
  shown_path_.assign(path);
  std::string system_path;
  if (Status resolved = rules.Resolve(path, system_path); !resolved.ok()) return resolved;
  return OpenSystemPath(system_path, path);
}

Status InputFile::OpenSystemPath(const std::string& system_path, std::string_view shown_path) {
  Close();
  shown_path_.assign(shown_path);
  // The type is looked at before the open, since opening a device can already act on it (a
  // serial line raises its modem's DTR), and again after, for a file swapped in between.
  StatInfo info{};
  if (StatPath(system_path, info) != 0) return Status::FromErrno(shown_path_, errno);
  if (Status regular = RefuseUnlessRegular(info, shown_path_); !regular.ok()) return regular;
  const int fd = OpenForReading(system_path);
  if (fd < 0) return Status::FromErrno(shown_path_, errno);
  descriptor_ = fd;
  Status status = StatOpen(fd, info) != 0 ? Status::FromErrno(shown_path_, errno)
                                          : RefuseUnlessRegular(info, shown_path_);
  if (status.ok() && !StopBlocking(fd)) status = Status::FromErrno(shown_path_, errno);
  // A file that failed to open is left closed, so that a later read cannot use it.
  if (!status.ok()) Close();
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
