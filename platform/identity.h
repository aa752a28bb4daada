// Whose power a run holds. A run as root whose settings file belongs to another account (the
// board's) takes that account's identity for good before it reads anything else, so that the
// kernel's own permissions decide what it may read and write; a settings file that yet another
// account can change is refused to root. Linux only; elsewhere nothing changes.
#pragma once

#include <string>

#include "platform/input_file.h"
#include "platform/status.h"

namespace velomire {

// For a run as root: judges the settings file `path` (or, while it does not exist, the folder
// meant to hold it) and takes its owner's groups, group and user when that is not root, checked
// to be given up for good. Refuses, naming the file or folder and the fix, a settings file that
// an account other than its owner and root can change, or that lies behind such a folder or
// link. Does nothing for any other run, or where the folder does not exist. Where the file
// exists, `opened` is then the file, opened under the identity taken through the walk that was
// judged, for it to be read without walking to it again (closed where it could not be opened).
Status ActAsSettingsOwner(const std::string& path, InputFile& opened);

}  // namespace velomire
