// Replaces a file so that a reader sees either its old content or the whole new one, never a
// part. Bytes go to a temporary file beside the target, named "<target>.vlm-XXXXXX"; `Commit`
// renames it over the target. Writers of several files finish them all before committing any.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace velomire {

class AtomicFile {
 public:
  // `target` is the system path to replace; `shown_path` names the file in failures (the path as
  // the sysop wrote it).
  AtomicFile(std::string target, std::string shown_path);
  ~AtomicFile();  // Removes the temporary file unless it was committed.
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file, after removing those an interrupted run left beside the target.
  // A target that is a symbolic link is replaced where it points; the new file keeps the old
  // one's permissions.
  Status Create();
  // Appends bytes; the first failure is kept and reported by `Finish`.
  void Write(std::string_view bytes);
  // Writes out what is buffered, syncs it to the disk and closes the temporary file.
  Status Finish();
  // Renames the finished temporary file over the target and syncs the directory.
  Status Commit();
  // Closes and removes the temporary file; the target is left as it was.
  void Discard();

  const std::string& target() const { return target_; }
  const std::string& shown_path() const { return shown_path_; }

 private:
  Status FlushBuffer();
  Status Fail(int error_number);

  std::string target_;
  std::string shown_path_;
  std::string temporary_;
  std::string buffer_;
  int descriptor_ = -1;
  Status first_failure_;
};

// Removes the temporary files that an interrupted run left beside `target` (only names of the
// pattern above).
void RemoveLeftoverTemporaries(const std::string& target);

}  // namespace velomire
