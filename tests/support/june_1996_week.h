// A week in June 1996 and its screens, byte for byte: a run on 10 June 1996 for "Example Board",
// sysop Pat Doe, with USER ONE born 06-12-70, USER TWO 06-15-64 and USER THREE 06-12-81, and the
// same run in a week without birthdays. Written out by hand, never by the code under test.
#pragma once

#include <string>

#include "demo/bbs_fixture.h"

namespace velomire::test {

// The user file of the week: the three users, in this order.
inline std::string June1996WeekUsers() {
  return fixture::UserRecord("USER ONE", "06-12-70") + fixture::UserRecord("USER TWO", "06-15-64") +
         fixture::UserRecord("USER THREE", "06-12-81");
}

inline const std::string kJune1996WeekPlain =
    "Example Board\r\n"
    "Sysop: Pat Doe\r\n"
    "Birthdays coming up this week! (Jun-10-96)\r\n"
    " \r\n"
    "Jun-12\r\n"
    "   USER ONE                 \r\n"
    "   USER THREE               \r\n"
    " \r\n"
    "Jun-15\r\n"
    "   USER TWO                 \r\n";

inline const std::string kJune1996WeekColour =
    "\x1b[1;32mExample Board\r\n"
    "\x1b[1;36mSysop: \x1b[1;32mPat Doe\r\n"
    "\x1b[1;33mBirthdays coming up this week! (Jun-10-96)\r\n"
    " \r\n"
    "\x1b[1;36mJun-12\r\n"
    "   \x1b[1;31mUSER ONE                 \r\n"
    "   \x1b[1;32mUSER THREE               \r\n"
    " \r\n"
    "\x1b[1;36mJun-15\r\n"
    "   \x1b[1;33mUSER TWO                 \r\n";

inline const std::string kNoBirthdaysPlain =
    "Example Board\r\n"
    "Sysop: Pat Doe\r\n"
    "Birthdays coming up this week! (Jun-10-96)\r\n"
    " \r\n"
    "No birthdays coming up this week!\r\n";

inline const std::string kNoBirthdaysColour =
    "\x1b[1;32mExample Board\r\n"
    "\x1b[1;36mSysop: \x1b[1;32mPat Doe\r\n"
    "\x1b[1;33mBirthdays coming up this week! (Jun-10-96)\r\n"
    " \r\n"
    "\x1b[1;31mNo birthdays coming up this week!\r\n";

}  // namespace velomire::test
