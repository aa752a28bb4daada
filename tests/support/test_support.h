// What the tests share: a temporary directory that removes itself, whole-file reads and writes,
// running the real program (optionally at a fixed date through libfaketime), and the check of a
// run that failed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/temp_dir.h"

namespace velomire::test {

// The temporary directory and file helpers that bench and fuzz share (demo/temp_dir.h).
using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;

#ifndef _WIN32
// Starting the program uses fork and exec: the tests that run it are built for POSIX systems only.
struct RunResult {
  int exit_code = -1;  // 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

struct RunOptions {
  // "YYYY-MM-DD": runs the program under libfaketime at noon of that day, in the time zone of
  // its TZ; "YYYY-MM-DD hh:mm:ss" at that time of day.
  std::string date;
  std::string working_directory;
  // Extra "NAME=value" entries; the environment is otherwise inherited.
  std::vector<std::string> environment;
  // When set, the largest file the program may write (RLIMIT_FSIZE), with SIGXFSZ ignored so
  // that a write past it fails with EFBIG instead of killing the program.
  long file_size_limit = -1;
};

// The environment entries that fix the local time of a process to noon of `date` ("YYYY-MM-DD"),
// or to `date` given with its time of day: libfaketime preloaded into the program itself. (The
// faketime wrapper is not used: it keeps a semaphore named by process id, which a killed run can
// leave behind for the next one to trip.) What libfaketime left for processes that no longer
// exist, of this suite or any other, is removed first, so that a machine that has run many suites
// starts these processes as a fresh one does.
std::vector<std::string> FakeDateEnvironment(const std::string& date);

// Removes what libfaketime left in /dev/shm for the process `pid` that a signal ended: it removes
// its shared memory and semaphore only when it exits, and a later process that gets the same id
// could not start under it. Run does this for the processes it starts.
void RemoveFaketimeLeftovers(int pid);

// Runs `program` with `arguments` and waits for it.
RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
              const RunOptions& options = {});

// Copies the built program into `directory` (the settings file lives beside the executable) and
// returns its path there.
std::string InstallProgram(const TempDir& directory, std::string_view relative = "velomire");

// Runs `body` in a forked child and gives what it returned as the child's exit status (-1 when
// the child did not exit). With `file_size_limit` set, the child writes no file beyond that many
// bytes: RLIMIT_FSIZE with SIGXFSZ ignored, so that such a write fails as on a full disk.
int InChild(const std::function<int()>& body, long file_size_limit = -1);

// What AsNobody gives when its child cannot run as the user "nobody": this process is not root,
// or there is no such user.
inline constexpr int kNotAsNobody = -2;

// Runs `body` as InChild does, as the user "nobody", for what an unprivileged user or another
// owner may do; kNotAsNobody where the child cannot become that user.
int AsNobody(const std::function<int()>& body, long file_size_limit = -1);

// The exit status of "/W" when it replaced nothing (the README's list of exit statuses).
inline constexpr int kFailedRunStatus = 1;

// A run that replaced nothing, as the sysop sees it: exit status 1 and one line on standard
// error that holds `message`, such as "<path>: <reason>".
void ExpectOneErrorLine(const RunResult& result, std::string_view message);
#endif  // _WIN32

// Makes text with control bytes readable in assertion messages.
std::string Visible(std::string_view bytes);

}  // namespace velomire::test
