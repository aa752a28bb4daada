// The program started without waiting, for killing it (see reliability_support.h).
#include "tests/reliability/reliability_support.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace velomire::test {

pid_t StartUnattended(const std::string& program, const std::string& date, const Account* account) {
  const std::vector<std::string> environment = FakeDateEnvironment(date);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (std::getenv("VELOMIRE_TEST_RUN_ERRORS") == nullptr) dup2(null, 2);
    if (account != nullptr &&
        (setgroups(0, nullptr) != 0 || setgid(account->gid) != 0 || setuid(account->uid) != 0)) {
      _exit(99);
    }
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    execl(program.c_str(), program.c_str(), "/W", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

bool FindSecondAccount(Account& account, std::string& why) {
  if (geteuid() != 0) {
    why = "needs root, to make and act as the account " + std::string(kSecondAccount);
    return false;
  }
  // The tests run one at a time in this process: getpwnam's shared result is safe here.
  // cppcheck-suppress getpwnamCalled
  if (getpwnam(kSecondAccount) == nullptr) {
    (void)Run("useradd", {"--no-create-home", "--shell", "/usr/sbin/nologin", kSecondAccount});
  }
  // cppcheck-suppress getpwnamCalled
  const passwd* entry = getpwnam(kSecondAccount);
  if (entry == nullptr) {
    why = "useradd could not make the account " + std::string(kSecondAccount);
    return false;
  }
  account = {entry->pw_uid, entry->pw_gid};
  return true;
}

int AsAccount(const Account& account, const std::function<int()>& body) {
  return InChild([&] {
    if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) {
      return 99;
    }
    return body();
  });
}

std::string MountNtfsImage(const std::string& image, const std::string& mount_point,
                           const std::vector<std::string>& options) {
  if (geteuid() != 0) return "ntfs-3g needs root";
  if (access("/dev/fuse", F_OK) != 0) return "needs FUSE (/dev/fuse) for ntfs-3g";
  if (truncate(image.c_str(), 0) != 0 || truncate(image.c_str(), 16 << 20) != 0) {
    return "cannot make the image " + image;
  }
  const RunResult made = Run("mkntfs", {"-F", "-Q", "-q", image});
  if (made.exit_code != 0) return "mkntfs (Debian package ntfs-3g): " + made.err;
  std::vector<std::string> arguments;
  for (const std::string& option : options) arguments.insert(arguments.end(), {"-o", option});
  arguments.insert(arguments.end(), {image, mount_point});
  const RunResult mounted = Run("ntfs-3g", arguments);
  if (mounted.exit_code != 0) return "ntfs-3g could not mount: " + mounted.err;
  return "";
}

}  // namespace velomire::test
