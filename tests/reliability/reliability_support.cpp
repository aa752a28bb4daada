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

// The caller must reap the returned child. Only a failed fork throws; later failures show in the
// child's exit status: 99 for the account switch, 127 for the exec.
pid_t StartUnattended(const std::string& program, const std::string& date, const Account* account) {
  const std::vector<std::string> environment = FakeDateEnvironment(date);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // The user id goes last: once it is no longer root's, the process may not change its groups.
    if (account != nullptr &&
        (setgroups(0, nullptr) != 0 || setgid(account->gid) != 0 || setuid(account->uid) != 0)) {
      _exit(99);
    }
    // putenv keeps the pointer, not a copy, so the strings must live until execl.
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    execl(program.c_str(), program.c_str(), "/W", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and buffered output inherited
    // from the test process.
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
  // This second lookup decides, whatever useradd returned.
  if (entry == nullptr) {
    why = "useradd could not make the account " + std::string(kSecondAccount);
    return false;
  }
  account = {entry->pw_uid, entry->pw_gid};
  return true;
}

int AsAccount(const Account& account, const std::function<int()>& body) {
  return InChild([&] {
    // A failed switch gives 99 without running the body, so callers expecting 0 notice.
    if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) {
      return 99;
    }
    return body();
  });
}

}  // namespace velomire::test
