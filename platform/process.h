// What the program learns about its own process and its place on the system: the directory of
// its executable, the names found there as the system finds them, where a new settings file may
// go, and standard output taken byte for byte.
#pragma once

#include <string>
#include <string_view>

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
// `there`, when given, is set to whether the path given names an entry (a link counts as itself),
// so that the caller need not look again.
std::string FindFileName(const std::string& directory, const std::string& file_name,
                         bool* there = nullptr);

// Where a new settings file goes when the program's `directory` holds none: "" for `directory`
// itself (always on Windows, where the settings live beside the program; elsewhere when it is
// writable and not the folder an installation put the program in, which is the system's even for
// a run as root), else the account's XDG configuration folder "velomire".
std::string SettingsFolderAway(const std::string& directory);

// Makes a write past the process's file-size limit fail with "File too large", where the system
// would otherwise end the run at once (SIGXFSZ) without a word.
void FailWritesPastSizeLimit();

// The end of a line the program writes to standard output: on Windows CR LF, as the screens'
// own lines end; elsewhere LF.
inline constexpr std::string_view kOutputLineEnd = kOnWindows ? "\r\n" : "\n";

// Writes `bytes` to standard output as they are: Windows' text mode would add a CR before each LF.
void WriteStandardOutput(std::string_view bytes);

}  // namespace velomire
