// What the program learns about its own process: the directory of its executable, and the
// settings-file path beside it.
#pragma once

#include <string>

namespace velomire {

// The directory that holds the running executable, without a trailing separator (except for a
// root directory, which is its own separator).
std::string ExecutableDirectory();

// `directory` joined with `file_name` by the system's separator, never doubling it.
std::string JoinPath(const std::string& directory, const std::string& file_name);

}  // namespace velomire
