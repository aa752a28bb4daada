// How a path is walked where another account may lay links or swap folders (POSIX systems): from
// "/" one descriptor at a time, each name opened without following it and judged through that
// descriptor, a link read through its own. Where the run is root's, every step must also stay on
// trusted ground: folders that no account but root (and the running user) can change.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/descriptor.h"
#include "platform/status.h"

namespace velomire {

// One name of a walk, as the descriptors showed it.
struct PathStep {
  std::string path;        // the path walked up to and with this name, links resolved before it
  uid_t holder_owner = 0;  // the folder that holds the name
  gid_t holder_group = 0;
  mode_t holder_mode = 0;
  uid_t owner = 0;  // the name's own file; for a name that does not exist yet, the running user's
  bool link = false;
};

// Says whether the walk may go on past `step`: an ok status, or why not (naming the step).
using StepJudge = std::function<Status(const PathStep& step)>;

// Opens the folder that holds the last name of `path` (made absolute from the working folder)
// and gives that name in `leaf`, after `judge` passed every step, the last name's too, links on
// the way and a link as the last name followed up to the kernel's limit. `directory` can list
// and sync the folder where the run may read it. Failures name `shown`.
// Where a walk ended, for names beside its last one (JudgeNameBeside): the folder's path as
// walked and its look, and whether the walk went straight there (no link followed, no ".."), so
// that the folder is the one the names of the path lead to.
struct WalkEnd {
  std::string folder;
  struct stat data {};
  bool straight = false;
};

// The last name of a walk as it was judged, for a caller that goes on to open it: its own handle
// (O_PATH, not followed) and what that handle showed. No handle where the name does not exist or
// is a link.
struct LeafHandle {
  Descriptor fd;
  struct stat data {};
};

Status WalkToParent(const std::string& path, const std::string& shown, const StepJudge& judge,
                    int& directory, std::string& leaf, WalkEnd* end = nullptr,
                    LeafHandle* last = nullptr);

// As WalkToParent, for a file that is only to be opened: `folder` is the walk's own handle on
// the folder that holds the last name (it finds names, nothing more: no listing, no sync), and
// `leaf_data` what the last name's own handle showed, st_mode 0 for a name that does not exist.
Status WalkToName(const std::string& path, const std::string& shown, const StepJudge& judge,
                  int& folder, std::string& leaf, struct stat& leaf_data, WalkEnd* end = nullptr);

// The last step of WalkToParent for `name` (one name, no "/") in the folder `directory` that a
// walk ended in (`end`): the name looked at and judged as WalkToParent judges a last name. `link`
// says that it is a link, which only a whole walk follows; `last`, when given, keeps the name as
// WalkToParent keeps it (its look all zeros for a name that does not exist).
Status JudgeNameBeside(int directory, const WalkEnd& end, const std::string& name,
                       const std::string& shown, const StepJudge& judge, bool& link,
                       LeafHandle* last = nullptr);

// The folder part of `path` (up to and with its last "/", or "" for none) and its last name;
// false where the last name is not one name ("", "." or ".."). Two paths whose folder parts are
// equal name one folder by the same names, for a walk's folder to be shared.
bool SplitLastName(std::string_view path, std::string_view& folder, std::string_view& name);

// Why the folder holding `step` lets an account outside `accounts` change what its name leads
// to, in words ("every account can change <folder>"), or "" when it does not. Trusted is a folder
// of one of `accounts` that no group or other account may write, or a sticky one of theirs where
// the name belongs to one of them. Owners and modes only: a file system that makes them up
// (ntfs-3g's 0777, vfat, CIFS with a forced owner) is never trusted ground.
std::string UntrustedBecause(const PathStep& step, const std::vector<uid_t>& accounts);

// The rule of this run: a link is followed only when the running user or root made it (the
// kernel's protected_symlinks rule, whatever the system's setting); for a run as root, every
// step must be trusted ground for root as well. `user` is the running user. Failures name `shown`.
StepJudge RunJudge(const std::string& shown, uid_t user = geteuid());

// An account's name, or "user <number>" for one without an entry.
std::string AccountName(uid_t account);

}  // namespace velomire
#endif
