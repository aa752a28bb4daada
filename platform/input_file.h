// A file opened for reading through the path rules: sequential reads in blocks, reads at an
// offset, and the file's length. Opening fails for a missing file, for no access and for a
// directory, with the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/status.h"

namespace velomire {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file that `path` names under `rules`. `missing` is set when the failure is that
  // the file (or a directory on its way) does not exist.
  Status Open(const PathRules& rules, std::string_view path, bool* missing = nullptr);

  // Reads up to `size` bytes at the current position; returns how many were read, fewer only at
  // the end of the file. A read error is returned in `status`.
  size_t Read(char* buffer, size_t size, Status& status);
  // Reads up to `size` bytes starting at byte `offset`.
  size_t ReadAt(std::uint64_t offset, char* buffer, size_t size, Status& status);
  // The length of the file in bytes.
  Status Size(std::uint64_t& size) const;

  const std::string& shown_path() const { return shown_path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string shown_path_;
};

}  // namespace velomire
