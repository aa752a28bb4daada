// Replaces files whole: a reader sees each file's old content or the complete new one, never a
// part, and a set of files is replaced as one transaction (all of them, or none). A replaced file
// keeps what its owner gave it: owner, group and mode, on Windows its hidden and system
// attributes, and its hard links.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace velomire {

inline constexpr int kLockWaitSeconds = 10;

// One file of a transaction and the bytes it is to hold.
struct FileReplacement {
  std::string target;  // the system path; a symbolic link is replaced where it points
  std::string shown;   // the path as the sysop wrote it, named in failures
  std::string_view content;
};

// A file that a transaction never replaces nor removes, and what it is ("the BBS's user file").
struct KeptFile {
  std::string path;  // the system path
  std::string what;
};

// Replaces every file of `files` with its content, or none of them:
//  - before anything is created, a target that names one of the `kept` files, that is not a
//    regular file, that is a file the running user may not write (or, on Windows, marked
//    read-only, or held open by another program that shares neither delete nor write access) or
//    that names the same file as another target fails the whole set;
//  - the directories of the targets are locked, so that transactions over the same files run one
//    after another; a lock still held by another process after `kLockWaitSeconds` fails the set;
//  - under the lock, what an earlier transaction that was killed left there is cleared: when it
//    had begun replacing, its old files are put back, and its temporary files are removed (never
//    one of the `kept` files, whatever its name);
//  - each new file is written beside its target ("<target>.vlm-" and six letters or digits),
//    synced and then renamed over it. A target whose directory may not be written, that has
//    several links, whose owner the run cannot give a new file, or that another program holds
//    open without delete sharing, is rewritten in place with one write instead;
//  - when a step fails, the files already replaced get their old content back before the failure
//    is reported.
Status ReplaceFiles(const std::vector<FileReplacement>& files,
                    const std::vector<KeptFile>& kept = {});

// ReplaceFiles with one file. (Not "ReplaceFile": windows.h takes that name for a macro.)
Status ReplaceSingleFile(const std::string& target, const std::string& shown,
                         std::string_view content);

// Whether two system paths name one file: the same file on disk where both exist, else the same
// path once links are followed, compared as the platform compares names (on Windows with its own
// case folding, elsewhere without regard to ASCII case, as the DOS path rules find names).
bool NameSameFile(const std::string& a, const std::string& b);

}  // namespace velomire
