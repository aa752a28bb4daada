// One file to be replaced, in its folder. On POSIX systems the folder is opened once, by a way no
// other account can steer, and every change made through it; on Windows every change is made by
// path, after the links on the way were checked. One implementation per system
// (target_file_posix.cpp, target_file_windows.cpp); the replacement (replacement.cpp) decides the
// order of the steps.
//
// The states of a TargetFile, in order:
//
//   empty       nothing open.
//   folder open OpenFolder: the folder that holds the file is open (on Windows, its path known)
//               and its identity known; the file itself not looked at. The run's lock is taken
//               here, by that identity, before any file is looked at.
//   looked at   OpenFile: the file checked, or known not to exist; what a replacement keeps of
//               it read, for the new file. For putting it back: on POSIX systems held open where
//               a rename is to replace it and the file system keeps it readable through that,
//               its old content (at most kLargestTarget) read where it is to be rewritten in
//               place or otherwise, and held open only to be rewritten; on Windows its old
//               content read, and held open only to be rewritten.
//   written     WriteTemporary: the new content in a temporary beside the file, its write-back to
//               the disk started; SyncTemporary waits for it.
//   replaced    MoveIntoPlace (the temporary renamed over the file) or Rewrite (in place).
//   put back    PutBack: the old content under the file's name again, or the new file removed
//               where there was none.
//
// A temporary that was not moved into place is removed by RemoveTemporary, or when the TargetFile
// goes. A kill in any state leaves the file whole (but during Rewrite) and at most the temporary,
// which RemoveLeftovers of a later run removes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

#ifndef _WIN32
#include "platform/descriptor.h"
#include "platform/trusted_path.h"
#endif

namespace velomire {

// A file on disk, whatever its names: device and inode, or volume and file index.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
  bool operator<(const FileId& other) const {
    return volume != other.volume ? volume < other.volume : index < other.index;
  }
};

// What the target was when it was looked at.
struct TargetFacts {
  bool exists = false;
  FileId id;
  std::uint32_t links = 1;
};

// No screen is this large: a target over it is refused, so that an old content held for putting
// back stays small.
inline constexpr std::uint64_t kLargestTarget = std::uint64_t{16} << 20;

#ifndef _WIN32
// One extended attribute of a file (the ACL is one).
struct ExtendedAttribute {
  std::string name;
  std::string value;
};
#endif

#ifdef _WIN32
// The error number of the last Windows failure, with the Windows error kept where the C runtime
// keeps its own, so that the reason the sysop reads is Windows' text for it (platform/status.cpp).
int LastWindowsError();
#endif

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

  // Opens the folder of `path`. A link on the way, or the file itself being one, is followed only
  // when the running user or the administrator made it, and a run as root keeps to trusted ground
  // (platform/trusted_path.h). `shown` names the file in every failure.
  // Where `beside`, a target opened before, holds the folder that `path`'s own names lead to
  // (HoldsFolderOf), that folder is shared and only the last name walked. (On Windows no folder is
  // opened, and `beside` changes nothing.)
  Status OpenFolder(const std::string& path, const std::string& shown,
                    const TargetFile* beside = nullptr);
  // Whether `path` names one name in the folder that this target's path led to without a link or
  // "..", by the same names as its own path.
  bool HoldsFolderOf(const std::string& path) const;
  // Looks at the file in the open folder: a directory, a device or FIFO, a read-only file, one the
  // run may not write and one over kLargestTarget are refused.
  Status OpenFile();

  // The file that the path led to when the folder was opened, before the file was looked at;
  // false where there was none.
  bool FoundFile(FileId& id) const;
  const TargetFacts& facts() const { return facts_; }
  // The target's folder (the same for two targets beside each other).
  FileId directory_id() const { return directory_id_; }
  // Whether the file can only be rewritten in place: its folder keeps its entries for this run
  // (not writable by it, or sticky and the file someone else's), or another program holds it open
  // sharing write access but not delete.
  bool in_place() const { return in_place_; }

  // Writes `bytes` into a new file beside the target, with the target's owner, group, mode, ACL
  // and extended attributes where the run may set them (failing where the ACL cannot be set), and
  // starts its write-back.
  Status WriteTemporary(std::string_view bytes);
  // Waits until the temporary is on the disk.
  Status SyncTemporary();
  // Puts the temporary in place of the target in one rename, keeping what the system's own
  // replacement keeps.
  Status MoveIntoPlace();
  // Rewrites the file in place with `bytes` in one write, cut to their length, synced.
  Status Rewrite(std::string_view bytes);
  // Gives the name the content it had when looked at (removes the file the run made where there
  // was none), the same way it was replaced.
  Status PutBack();
  // Removes the temporary not moved into place, if any.
  void RemoveTemporary();
  // Makes the folder's renames durable.
  Status SyncFolder();
  // Removes what a killed run left in the folder: regular files of the temporary pattern, made by
  // the running user, that are none of `spared`. Returns the names it could not remove.
  std::vector<std::string> RemoveLeftovers(const std::vector<FileId>& spared);

  const std::string& shown() const { return shown_; }

 private:
  Status Fail(int error) const { return Status::FromErrno(shown_, error); }
  // The file's id under its name now; a default id when there is none.
  FileId CurrentId() const;
  bool RemoveName(const std::string& name);
  // A new temporary beside the file, open, with the file's owner, group, mode and attributes.
  Status CreateTemporary();
  // Removes the temporary and gives the failure `error`.
  Status DropTemporary(int error);
  // The content the file had when looked at.
  Status ReadOldContent(std::string& bytes) const;

  std::string shown_;
  std::string name_;  // the target's name in its folder
  TargetFacts facts_;
  FileId directory_id_;
  FileId made_;  // replaced where there was no file: the new one
  bool in_place_ = false;
  std::string temporary_;    // written: the temporary's name
  std::string old_content_;  // the content when looked at, where it is kept in memory
#ifdef _WIN32
  std::string directory_;  // the folder's path, with a separator at its end
  void* file_ = nullptr;   // in place: the target, open for writing
  void* temporary_handle_ = nullptr;
  std::uint32_t attributes_ = 0;
#else
  // The folder, one for the targets beside each other, and what a run learns of it once.
  struct Folder {
    Descriptor fd;
    WalkEnd end;
    // Where the walk went straight to the folder: the folder part of the path (with its "/").
    std::string names;
    std::uint32_t user = 0;   // the running user
    std::uint32_t group = 0;  // the group a new file gets in it
    int writable = -1;        // whether the run may add and remove names in it; -1: not asked yet
    int keeps_readable = -1;  // KeepsReplacedFileReadable for a file on its device; -1: not known
  };
  int folder_fd() const { return folder_->fd.get(); }
  // The file under the name now (`seen`), by the walk's handle where the name still leads to it
  // (`walked`), else opened afresh; `found` not valid where there is none.
  Status FindFile(Descriptor& found, struct stat& seen, bool& walked);
  bool Writable();
  bool KeepsReadable(const struct stat& seen);
  // The new temporary given the old file's owner, group and mode where they differ (`born_owned`:
  // it was made expecting the old owner and group), and its attributes; false, with errno, where
  // they could not be given.
  bool GiveOldOwnerAndMode(bool born_owned);

  std::shared_ptr<Folder> folder_;
  LeafHandle leaf_;     // the name as the walk judged it, until OpenFile
  Descriptor file_fd_;  // the target, open for reading and writing, where it is held (above)
  Descriptor temporary_fd_;
  std::uint32_t mode_ = 0;
  std::uint32_t owner_ = 0;
  std::uint32_t group_ = 0;
  std::vector<ExtendedAttribute> attributes_;  // extended attributes, the ACL among them
#endif
};

}  // namespace velomire
