// What the program learns about its own process: the directory of its executable, and the
// settings-file path beside it.
#pragma once

#include <string>

#include "platform/status.h"

namespace velomire {

// Sets `directory` to the directory that holds the running executable, without a trailing
// separator (except for a root directory, which is its own separator). On Windows the name comes
// from the system in Unicode and fails, naming it with "?" for what is lost, when the ANSI code
// page cannot hold it: the program's 8-bit paths could only name some other directory.
Status ExecutableDirectory(std::string& directory);

// `directory` joined with `file_name` by the system's separator, never doubling it.
std::string JoinPath(const std::string& directory, const std::string& file_name);

}  // namespace velomire
