// The program started without waiting, for killing it (see reliability_support.h).
#include "tests/reliability/reliability_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace velomire::test {

pid_t StartUnattended(const std::string& program, const std::string& date) {
  const std::vector<std::string> environment = FakeDateEnvironment(date);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    execl(program.c_str(), program.c_str(), "/W", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

}  // namespace velomire::test
