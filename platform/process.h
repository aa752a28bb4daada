// What the program learns about its own process: the directory of its executable, and the
// settings-file path beside it, found as the system finds names.
#pragma once

#include <string>

#include "platform/status.h"

namespace velomire {

// Whether the program runs on Windows: there paths go to the system as they are, with no DOS drive
// map, and the setup window is part of the program; elsewhere DOS drives are mapped to folders and
// the window is a library of its own.
#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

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
