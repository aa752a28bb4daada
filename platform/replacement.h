// Replaces a set of files whole: a reader sees each file's old content or the complete new one,
// and when a step fails every file of the set is put back as it was (a failure to put one back is
// named in the result). Runs of one account over the same folders take turns; no other account
// can steer the replacement to another file, nor make it wait. A replaced file keeps its owner,
// group, mode, ACL and extended attributes where the run may set them, its ACL or nothing is
// replaced (on Windows what ReplaceFile keeps).
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_lock.h"
#include "platform/status.h"

namespace velomire {

// One file of a set and the bytes it is to hold.
struct FileReplacement {
  std::string target;  // the system path; a link is replaced where it points
  std::string shown;   // the path as the sysop wrote it, named in failures
  std::string_view content;
};

// A file that a replacement never replaces nor removes, and what it is ("the user file").
struct KeptFile {
  std::string path;  // the system path
  std::string what;
};

// Replaces every file of `files` with its content, or none of them:
//  - each target's folder is opened (see TargetFile::OpenFolder for the links followed), and the
//    folders are locked (RunLock), so that runs over the same folders take turns; a lock still
//    held by another run after `lock_wait` fails the set, naming that run;
//  - then each target is looked at: one that is one of the `kept` files, not a regular file,
//    read-only, not writable by the run, larger than kLargestTarget, or the same file as another
//    target fails the set before anything is created;
//  - the program's temporary files that killed runs left in those folders are removed;
//  - each new file is written beside its target ("<target>.vlm-" and six letters or digits), all
//    of them are synced, then each is renamed over its target and each folder synced once. A
//    target whose folder keeps its entries for this run is rewritten in place instead, after the
//    renames; such a target with other hard links fails the set before anything is created,
//    since the rewrite would change them too;
//  - when a step fails (a folder's sync included), each file already replaced gets its old
//    content back the same way, newest first.
// Any other target with other hard links is replaced under its own name; a line for each such
// file goes to `notes` (when given), saying that the other names keep the old content.
Status ReplaceFiles(const std::vector<FileReplacement>& files,
                    const std::vector<KeptFile>& kept = {},
                    std::vector<std::string>* notes = nullptr,
                    std::chrono::milliseconds lock_wait = kLockWait);

// What ReplaceFiles decides before it changes anything, and nothing more: the folders opened and
// locked, every target looked at and checked. `exists` then tells of each target whether there is
// a file to replace; on a failure, `failed` is the index of the target it names.
Status CheckReplacement(const std::vector<FileReplacement>& files,
                        const std::vector<KeptFile>& kept, std::vector<bool>& exists,
                        size_t& failed, std::chrono::milliseconds lock_wait = kLockWait);

// ReplaceFiles with one file. (Not "ReplaceFile": windows.h takes that name for a macro.)
Status ReplaceSingleFile(const std::string& target, const std::string& shown,
                         std::string_view content);

// Whether two system paths name one file: the same file on disk where both exist, else the same
// path once links are followed, compared as the platform compares names (on Windows with its own
// case folding, elsewhere without regard to ASCII case, as the DOS path rules find names).
bool NameSameFile(const std::string& a, const std::string& b);

}  // namespace velomire
