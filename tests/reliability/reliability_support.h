// What the reliability tests add to the shared BBS (tests/support/installed_bbs.h): starting the
// program without waiting for it, so that a test can kill it, and a second local account.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "tests/support/installed_bbs.h"

namespace velomire::test {

// The second local account, another caller of the machine: made with useradd when missing.
inline constexpr char kSecondAccount[] = "vlmother";
struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};
// False where this process is not root or the account cannot be made; the reason in `why`.
bool FindSecondAccount(Account& account, std::string& why);
// Starts `program` with "/W" at noon of `date` (as `account` where given) and returns at once.
// The date comes from libfaketime preloaded into the program itself, so that the process id is
// the program's own.
pid_t StartUnattended(const std::string& program, const std::string& date,
                      const Account* account = nullptr);
// Runs `body` in a forked child as `account` and gives what it returned (-1: no exit).
int AsAccount(const Account& account, const std::function<int()>& body);

}  // namespace velomire::test
