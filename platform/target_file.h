// One file to be replaced, in its directory. On POSIX systems the directory is opened once, by a
// way no other account can steer, and every change made through it; on Windows every change is
// made by path, after the links on the way were checked. One implementation per system
// (target_file_posix.cpp, target_file_windows.cpp); the replacement (replacement.cpp) decides the
// order of the steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace velomire {

// A file on disk, whatever its names: device and inode, or volume and file index.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

// What the target was when it was opened.
struct TargetFacts {
  bool exists = false;
  FileId id;
  std::uint32_t links = 1;
};

// The file `path` names, links followed; false where there is none or it cannot be looked at.
bool IdOfPath(const std::string& path, FileId& id);

// "<target>.vlm-" and six letters or digits: the program's temporary files, and nothing else.
std::string TemporaryNameFor(const std::string& name);
bool IsTemporaryName(std::string_view name);

class TargetFile {
 public:
  TargetFile() = default;
  TargetFile(TargetFile&& other) noexcept;
  TargetFile& operator=(TargetFile&& other) noexcept;
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;
  ~TargetFile();

  // Opens the directory of `path` and looks at the file there. A link on the way, or the file
  // itself being one, is followed only when the running user or the administrator made it, and a
  // run as root keeps to trusted ground (platform/trusted_path.h); a directory, a device or FIFO,
  // a read-only file and one the run may not write are refused.
  // `shown` names the file in every failure.
  Status Open(const std::string& path, const std::string& shown);

  const TargetFacts& facts() const { return facts_; }
  // The target's directory (the same for two targets beside each other).
  FileId directory_id() const { return directory_id_; }
  // Whether the file can only be rewritten in place: its directory keeps its entries for this
  // run (not writable by it, or sticky and the file someone else's), or another program holds it
  // open sharing write access but not delete.
  bool in_place() const { return in_place_; }
  // The content the file had when opened, for putting it back.
  const std::string& old_content() const { return old_content_; }

  // Writes `bytes` into a new file beside the target, with the target's owner, group, mode,
  // ACL and extended attributes where the run may set them, synced; its name in `temporary`.
  Status WriteTemporary(std::string_view bytes, std::string& temporary);
  // Puts the temporary in place of the target in one rename, keeping what the system's own
  // replacement keeps.
  Status MoveIntoPlace(const std::string& temporary);
  // Removes a name of this directory; false when it could not.
  bool RemoveName(const std::string& name);
  // Removes the target's name when it still names the file the run made in its place.
  bool RemoveNewFile(const FileId& made);
  // The file's id under its name now; a default id when there is none.
  FileId CurrentId() const;
  // Rewrites the opened file with `bytes` in one write, cut to their length, synced.
  Status Rewrite(std::string_view bytes);
  // Makes the directory's renames durable.
  void SyncDirectory();
  // Removes what a killed run left in the directory: regular files of the temporary pattern,
  // made by the running user, that are none of `spared`. Returns the names it could not remove.
  std::vector<std::string> RemoveLeftovers(const std::vector<FileId>& spared);

  const std::string& shown() const { return shown_; }
#ifdef _WIN32
  const std::string& directory() const { return directory_; }
#else
  int directory_fd() const { return directory_fd_; }
  int file_fd() const { return file_fd_; }
#endif

 private:
  Status Fail(int error) const { return Status::FromErrno(shown_, error); }

  std::string shown_;
  std::string name_;  // the target's name in its directory
  TargetFacts facts_;
  FileId directory_id_;
  bool in_place_ = false;
  std::string old_content_;
#ifdef _WIN32
  std::string directory_;  // the directory's path, with a separator at its end
  void* file_ = nullptr;   // in place: the target, open for writing
  std::uint32_t attributes_ = 0;
#else
  int directory_fd_ = -1;
  int file_fd_ = -1;  // the target, open for reading and writing
  std::uint32_t mode_ = 0;
  std::uint32_t owner_ = 0;
  std::uint32_t group_ = 0;
#endif
};

}  // namespace velomire
