// What the tests share: a temporary directory that removes itself, whole-file reads and writes,
// and running the real program (optionally at a fixed date through faketime).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velomire::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` under this directory.
  std::string At(std::string_view relative) const;
  // Writes `bytes` to `relative`, creating the directories on its way; returns the full path.
  std::string Write(std::string_view relative, std::string_view bytes) const;
  std::string Read(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // The names of the directory's entries (at `relative`), sorted.
  std::vector<std::string> List(std::string_view relative = "") const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

#ifndef _WIN32
// Starting the program uses fork and exec: the tests that run it are built for POSIX systems only.
struct RunResult {
  int exit_code = -1;  // 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

struct RunOptions {
  // "YYYY-MM-DD": runs the program under faketime at noon of that day.
  std::string date;
  std::string working_directory;
  // Extra "NAME=value" entries; the environment is otherwise inherited.
  std::vector<std::string> environment;
  // When set, the largest file the program may write (RLIMIT_FSIZE), with SIGXFSZ ignored so
  // that a write past it fails with EFBIG instead of killing the program.
  long file_size_limit = -1;
};

// The environment entries that fix the date of a process to noon of `date` ("YYYY-MM-DD"):
// libfaketime preloaded into the program itself. (The faketime wrapper is not used: it keeps a
// semaphore named by process id, which a killed run can leave behind for the next one to trip.)
std::vector<std::string> FakeDateEnvironment(const std::string& date);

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
#endif  // _WIN32

// Makes text with control bytes readable in assertion messages.
std::string Visible(std::string_view bytes);

}  // namespace velomire::test
