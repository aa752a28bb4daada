// Turns the DOS/Windows paths the program meets (settings, the BBS configuration's line 20) into
// paths of the system it runs on. Every file the program opens, checks or creates goes through
// `PathRules::Resolve`. On Windows paths pass unchanged.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace velomire {

// Drive letter (upper case) to the directory that stands for that drive's root.
using DriveMap = std::map<char, std::string>;

class PathRules {
 public:
  PathRules() = default;
  explicit PathRules(DriveMap drives) : drives_(std::move(drives)) {}

  // Sets `system_path` to the file `path` names on this system. Fails, naming `path`, when it
  // starts with a drive letter that the map does not hold.
  Status Resolve(std::string_view path, std::string& system_path) const;

  const DriveMap& drives() const { return drives_; }

 private:
  DriveMap drives_;
};

}  // namespace velomire
