/*
 * Runs programs and functions in forked children and turns the way they ended into values a test
 * can compare. Run collects both output streams through pipes until they close and only then reaps
 * the child; a date adds libfaketime's variables to the child's environment. InChild forks without
 * exec, and AsNobody hands it a body that first gives up root. LimitFileSize is called after the
 * fork, since its limit and ignored signal would otherwise stay with the test process.
 */
#include "tests/support/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace velomire::test {

#ifndef _WIN32
namespace fs = std::filesystem;

namespace {

// Where Debian puts libfaketime: under the multiarch directory of the machine.
std::string FaketimeLibrary() {
  for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib")) {
    const fs::path library = entry.path() / "faketime" / "libfaketime.so.1";
    if (fs::exists(library)) return library.string();
  }
  throw std::runtime_error("libfaketime not found (Debian package libfaketime)");
}

void LimitFileSize(long limit) {
  if (limit < 0) return;
  // An ignored signal stays ignored across exec, so this also holds for the program Run starts.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(125);
}

// Adds nothing at end of file or on an error; Run takes an unchanged sink as the end of the
// stream.
void DrainInto(int fd, std::string& sink) {
  char buffer[4096];
  const ssize_t count = read(fd, buffer, sizeof buffer);
  if (count > 0) sink.append(buffer, static_cast<size_t>(count));
}

// Removes what libfaketime left in /dev/shm for processes that no longer exist, whoever ran
// them: each one makes a process that later gets its id fail at start under libfaketime.
void RemoveStaleFaketimeLeftovers() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev/shm", error)) {
    const std::string name = entry.path().filename().string();
    for (const std::string_view prefix : {"faketime_shm_", "sem.faketime_sem_"}) {
      if (!name.starts_with(prefix)) continue;
      const std::string id = name.substr(prefix.size());
      if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
      // Signal 0 only asks whether the process exists. ESRCH alone proves it gone: EPERM means
      // that it runs under another user, and its files must stay.
      if (kill(static_cast<pid_t>(std::stol(id)), 0) != 0 && errno == ESRCH) {
        fs::remove(entry.path(), error);
      }
    }
  }
}

}  // namespace

std::vector<std::string> FakeDateEnvironment(const std::string& date) {
  RemoveStaleFaketimeLeftovers();
  // A bare day such as "2024-06-10" becomes "2024-06-10 12:00:00"; the "@" below lets the clock
  // run on from that moment.
  const std::string moment =
      date.size() == std::string_view("YYYY-MM-DD").size() ? date + " 12:00:00" : date;
  return {"LD_PRELOAD=" + FaketimeLibrary(), "FAKETIME=@" + moment};
}

void RemoveFaketimeLeftovers(int pid) {
  const std::string id = std::to_string(pid);
  std::error_code ignored;
  fs::remove("/dev/shm/faketime_shm_" + id, ignored);
  fs::remove("/dev/shm/sem.faketime_sem_" + id, ignored);
}

RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
              const RunOptions& options) {
  std::vector<std::string> command = {program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = options.environment;
  if (!options.date.empty()) {
    // These come last, so they replace an LD_PRELOAD or FAKETIME among the caller's entries.
    for (std::string& entry : FakeDateEnvironment(options.date)) environment.push_back(entry);
  }

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // Only the duplicates: a daemon the program starts keeps none of the pipes open.
    for (const int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
      _exit(126);
    }
    // putenv keeps the pointer it is given, hence the copy, which lives until exec replaces the
    // process.
    for (const std::string& entry : environment) putenv(strdup(entry.c_str()));
    LimitFileSize(options.file_size_limit);
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    // A relative program path is resolved after the chdir above, and a name without a slash is
    // searched for in PATH.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held a write end open, the pipe would never report its end and the loop below
  // would not finish.
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  // Both pipes are read as they fill: a child blocked on a full error pipe would never close its
  // output.
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (pollfd& p : fds) {
      if (p.fd < 0 || p.revents == 0) continue;
      std::string& sink = p.fd == out_pipe[0] ? result.out : result.err;
      const size_t before = sink.size();
      DrainInto(p.fd, sink);
      if (sink.size() == before) {
        close(p.fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        p.fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) RemoveFaketimeLeftovers(child);
  // A child ended by SIGKILL (9) gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

int InChild(const std::function<int()>& body, long file_size_limit) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    LimitFileSize(file_size_limit);
    // _exit keeps the child from running the test process's exit handlers or flushing its buffered
    // output a second time. Only the low eight bits of the result arrive: 256 reads as 0.
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int AsNobody(const std::function<int()>& body, long file_size_limit) {
  // One thread: getpwnam's shared result is safe here.
  // cppcheck-suppress getpwnamCalled
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) return kNotAsNobody;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  return InChild(
      [&] {
        // The groups go first, because after setuid the process no longer has the right to change
        // them. If a step fails, the child gives 99 and body does not run.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) return 99;
        return body();
      },
      file_size_limit);
}

std::string InstallProgram(const TempDir& directory, std::string_view relative) {
  std::string target = directory.At(relative);
  fs::create_directories(fs::path(target).parent_path());
  fs::copy_file(VELOMIRE_EXECUTABLE, target, fs::copy_options::overwrite_existing);
  return target;
}
void ExpectOneErrorLine(const RunResult& result, std::string_view message) {
  EXPECT_EQ(result.exit_code, kFailedRunStatus) << Visible(result.err);
  // The first line break must be the last byte. For empty output both sides are npos, so the check
  // below has to catch that case.
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << Visible(result.err);
  EXPECT_NE(result.err.find(message), std::string::npos) << Visible(result.err);
}
#endif  // _WIN32

std::string Visible(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      // A real line break follows the visible one, so the shown text keeps its lines.
      shown += "\\n\n";
    } else if (c == '\x1b') {
      shown += "\\e";
    } else if (static_cast<unsigned char>(c) < 32) {
      // Byte 7 becomes "\x07". The cast in the condition keeps bytes from 0x80 up out of this
      // branch where char is signed; they pass through unchanged.
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
      shown += code;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace velomire::test
