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

}  // namespace

InputFile::~InputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

Status InputFile::Open(const PathRules& rules, std::string_view path, bool* missing) {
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
  if (StatOf(file_, info) != 0) return Status::FromErrno(shown_path_, errno);
  if ((info.st_mode & S_IFMT) == S_IFDIR) {
    std::fclose(file_);
    file_ = nullptr;
    return Status::FromErrno(shown_path_, EISDIR);
  }
  return Status();
}

size_t InputFile::Read(char* buffer, size_t size, Status& status) {
  const size_t count = std::fread(buffer, 1, size, file_);
  if (count < size && std::ferror(file_)) status = Status::FromErrno(shown_path_, errno);
  return count;
}

size_t InputFile::ReadAt(std::uint64_t offset, char* buffer, size_t size, Status& status) {
  if (SeekTo(file_, offset) != 0) {
    status = Status::FromErrno(shown_path_, errno);
    return 0;
  }
  return Read(buffer, size, status);
}

Status InputFile::Size(std::uint64_t& size) const {
  StatInfo info{};
  if (StatOf(file_, info) != 0) return Status::FromErrno(shown_path_, errno);
  size = static_cast<std::uint64_t>(info.st_size);
  return Status();
}

}  // namespace velomire
