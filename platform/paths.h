// Turns the DOS/Windows paths the program meets (settings, line 20 of the BBS configuration) into
// paths of the system it runs on. Every file the program opens, checks or creates goes through
// `PathRules::Resolve`. On Windows a path keeps its form, but a relative one is taken from the
// settings file's folder (the program's), whatever folder the program was started in: a
// scheduled task starts in C:\Windows\System32, Explorer in the program's folder.
//
// Elsewhere a path is read the way DOS and Windows read it: "\" and "/" both separate
// components, a leading drive letter ("C:\TARQUEL\USERS.DAT", "c:bday") stands for the directory
// the `DriveMap` gives for that drive, trailing blanks and dots of a component do not count, and
// names are found without regard to ASCII case. Paths without a drive letter are the system's own
// (relative ones against the working directory), matched the same way.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/status.h"

namespace velomire {

// Drive letter (upper case) to the directory that stands for that drive's root.
using DriveMap = std::map<char, std::string>;

// The folder a "[Drives]" entry names: a leading "~" is the running account's home ($HOME, or
// the account's entry when that is unset), and a relative folder is taken from
// `settings_folder`, so that it does not depend on where the program was started (cron starts in
// the home folder). Blanks around it do not count; an empty entry stays empty.
std::string MappedFolder(std::string_view entry, const std::string& settings_folder);

// Whether `path` starts with a drive letter and a colon ("C:", "c:\\tarquel").
bool HasDriveLetter(std::string_view path);

// The drive letter `text` starts with, in upper case: 'C' for "c:\\tarquel" or "c=/srv/dos".
char DriveLetter(std::string_view text);

// The running account's home folder, or "" when it has none.
std::string HomeFolder();

class PathRules {
 public:
  PathRules() = default;
  // `settings_folder`: on Windows, where a relative path is taken from; "" for the working folder.
  explicit PathRules(DriveMap drives, std::string settings_folder = "")
      : drives_(std::move(drives)), settings_folder_(std::move(settings_folder)) {}

  // Sets `system_path` to the file `path` names on this system, component by component:
  //  - "." and empty components are dropped; ".." goes up, never above a drive's directory nor
  //    above "/" (a relative path keeps a leading "..");
  //  - trailing blanks and dots are cut off each component, and a component left empty is
  //    dropped, so "USERS.DAT   " names USERS.DAT;
  //  - a component is the entry of that name when it exists, else the entry that equals it without
  //    regard to ASCII case (the first in byte order when several do);
  //  - a component that matches nothing is kept as written, and so is everything after it, so a
  //    new file gets the name the sysop gave it.
  // An empty path stays empty. What these rules found of a folder's entries holds for every later
  // path they resolve. Fails, naming `path`, when it starts with a drive letter that the
  // map does not hold (or holds with an empty directory), or when it contains a NUL byte.
  // On Windows the path is the system's own; one that is not absolute ("HELLO1", "SCREEN\HELLO1",
  // "\TARQUEL\HELLO1") is taken from the settings file's folder as Windows would take it from
  // that working folder. Fails, naming `path`, when it holds a NUL byte or is no text of the ANSI
  // code page.
  // `look`, where given, takes the place of the system's look at whether a path not yet looked
  // at is there as written (true when it is), for a caller that looks at the path anyway: the
  // opener of a file opens it there. It is asked at most once, about the whole path.
  using Look = std::function<bool(const std::string& system_path)>;
  Status Resolve(std::string_view path, std::string& system_path, const Look& look = {}) const;

  // Why a path with a drive letter cannot reach its file through the map, or "" when the drive
  // is mapped to a folder that exists (or the path has no drive letter): "drive C: is not mapped"
  // or "C: is /srv/dos/drive_c, which does not exist".
  std::string DriveMapFault(std::string_view path) const;

  // The entries found so far, by the path looked up ("<folder>/<name>"), each the name on disk
  // or none.
  using FoundEntries = std::map<std::string, std::optional<std::string>, std::less<>>;

  // The folder that the last file opened through these rules was found in, kept open by
  // platform/input_file.h for the next file beside it.
  struct OpenedFolder;
  std::shared_ptr<OpenedFolder>& opened_folder() const { return opened_folder_; }

 private:
  DriveMap drives_;
  std::string settings_folder_;
  // Each folder's entries are looked up once for all the paths these rules resolve: a rules
  // object is made for one generation (or one check), whose paths share their folders.
  mutable FoundEntries found_;
  // The paths resolved so far, each as given, and what they resolved to: a path is resolved once.
  mutable std::map<std::string, std::string, std::less<>> resolved_;
  mutable std::shared_ptr<OpenedFolder> opened_folder_;
};

}  // namespace velomire
