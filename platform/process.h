// What the program learns about its own process: the directory of its executable, and the
// settings-file path beside it, found as the system finds names.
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

// The path of `file_name` in `directory` as the system finds it: on Windows the name itself, which
// the system finds in any case; elsewhere the name itself when it is there, else the first (by
// byte order) name of the directory equal to it but for ASCII case, else the name itself.
std::string FindFileName(const std::string& directory, const std::string& file_name);

}  // namespace velomire
