#include "platform/input_file.h"

#include <sys/stat.h>

#include <cerrno>

namespace velomire {
namespace {

#ifdef _WIN32
int SeekTo(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET);
}
int StatOf(std::FILE* file, struct _stat64& info) { return _fstat64(_fileno(file), &info); }
using StatInfo = struct _stat64;
#else
int SeekTo(std::FILE* file, std::uint64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
}
int StatOf(std::FILE* file, struct stat& info) { return fstat(fileno(file), &info); }
using StatInfo = struct stat;
#endif

void CloseFile(std::FILE*& file) {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
}

Status NotOpen(const std::string& path) { return Status::Error(path, "file is not open"); }

}  // namespace

InputFile::~InputFile() { CloseFile(file_); }

Status InputFile::Open(const PathRules& rules, std::string_view path, bool* missing) {
  CloseFile(file_);
  if (missing != nullptr) *missing = false;
  shown_path_.assign(path);
  std::string system_path;
  if (Status resolved = rules.Resolve(path, system_path); !resolved.ok()) return resolved;
  file_ = std::fopen(system_path.c_str(), "rb");
  if (file_ == nullptr) {
    const int error_number = errno;
    if (missing != nullptr) *missing = error_number == ENOENT || error_number == ENOTDIR;
    return Status::FromErrno(shown_path_, error_number);
  }
  StatInfo info{};
  const int error_number = StatOf(file_, info) != 0             ? errno
                           : (info.st_mode & S_IFMT) == S_IFDIR ? EISDIR
                                                                : 0;
  if (error_number == 0) return Status();
  // A file that failed to open is left closed, so that a later read cannot use it.
  CloseFile(file_);
  return Status::FromErrno(shown_path_, error_number);
}

size_t InputFile::Read(char* buffer, size_t size, Status& status) {
  if (file_ == nullptr) {
    status = NotOpen(shown_path_);
    return 0;
  }
  const size_t count = std::fread(buffer, 1, size, file_);
  if (count < size && std::ferror(file_)) status = Status::FromErrno(shown_path_, errno);
  return count;
}

size_t InputFile::ReadAt(std::uint64_t offset, char* buffer, size_t size, Status& status) {
  if (file_ != nullptr && SeekTo(file_, offset) != 0) {
    status = Status::FromErrno(shown_path_, errno);
    return 0;
  }
  return Read(buffer, size, status);
}

Status InputFile::Size(std::uint64_t& size) const {
  if (file_ == nullptr) return NotOpen(shown_path_);
  StatInfo info{};
  if (StatOf(file_, info) != 0) return Status::FromErrno(shown_path_, errno);
  size = static_cast<std::uint64_t>(info.st_size);
  return Status();
}

}  // namespace velomire
