// What the reliability tests add to the shared BBS (tests/support/installed_bbs.h): starting the
// program without waiting for it, so that a test can kill it.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/installed_bbs.h"

namespace velomire::test {

// Starts `program` with "/W" at noon of `date` and returns at once. The date comes from
// libfaketime preloaded into the program itself, so that the process id is the program's own.
pid_t StartUnattended(const std::string& program, const std::string& date);

}  // namespace velomire::test
