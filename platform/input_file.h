// A regular file opened for reading through the path rules: sequential reads in blocks and the
// file's length. Anything but a regular file (a directory, a FIFO, a device) is refused before it
// is opened for reading, so that no open or read can block or run on without end. On POSIX
// systems its folder is reached as a screen's is (platform/trusted_path.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/status.h"

namespace velomire {

class InputFile {
 public:
  // What the system tells of a file.
#ifdef _WIN32
  using StatInfo = struct _stat64;
#else
  using StatInfo = struct stat;
#endif

  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file that `path` names under `rules`; failures name `path`. A file that does not
  // exist (nor a directory on its way) gives a status with IsNotFound().
  Status Open(const PathRules& rules, std::string_view path);
  // Opens the file at the system path `system_path`; failures name `shown_path`.
  Status OpenSystemPath(const std::string& system_path, std::string_view shown_path);
#ifndef _WIN32
  // Opens `leaf` in `folder`, a walk's handle on the folder that holds it (WalkToName), whose
  // handle on `leaf` showed `seen`: the end of the walk that Open makes, for a walk already made
  // and judged. Failures name `shown_path`.
  Status OpenWalked(int folder, const std::string& leaf, const StatInfo& seen,
                    std::string_view shown_path);
#endif

  // Reads up to `size` bytes at the current position and sets `count` to how many were read:
  // fewer than `size` only at the end of the file.
  Status Read(char* buffer, size_t size, size_t& count);
  // The length of the file in bytes, as it is now.
  Status Size(std::uint64_t& size) const;
  // Its length as the check after the open saw it; 0 while none is open.
  std::uint64_t opened_size() const { return opened_size_; }

  const std::string& shown_path() const { return shown_path_; }
  // The open file's descriptor, -1 when none is open; for reading it through a mapping.
  int descriptor() const { return descriptor_; }

 private:
  void Close();
  // Opens the file at the system path `system_path`; failures name `shown_path`. With `rules`,
  // the folder it is found in is shared with the other files opened through them.
  Status OpenFound(const std::string& system_path, std::string_view shown_path,
                   const PathRules* rules);
  // After the open of a file that looked like `seen`: the file opened is that one, regular, and
  // reads block as they always do. Closes it otherwise.
  Status CheckOpened(const StatInfo& seen);

  int descriptor_ = -1;
  std::uint64_t opened_size_ = 0;
  std::string shown_path_;
};

}  // namespace velomire
