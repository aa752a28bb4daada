// Builds the BBS's own files for the demo, the tests and the measurements: user records with a
// name and a birth date, user files of any size, and a BBS configuration file with its name,
// sysop and user-file lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/date.h"

namespace velomire::fixture {

// A birth date as the user file holds it, "mm-dd-yy": the month and day of `birthday`, and the
// last two digits of `birth_year`.
std::string BirthDate(Date birthday, int birth_year = 1970);

// A user record's size and the width of its user name, in bytes.
inline constexpr size_t kRecordSize = 1375;
inline constexpr size_t kNameWidth = 25;

// One 1375-byte user record laid out field by field: the name padded with blanks to 25 bytes,
// the birth date in its field, every other text field blank and every number zero.
std::string UserRecord(std::string_view name, std::string_view birth_date);

// Writes a user file of `records` users, "USER 1", "USER 2", ..., with birthdays a week apart
// round the 52 weeks from `first_day`, so that about one user in 52 has a birthday in the week
// from that day. False when the file cannot be written.
bool WriteWeekApartUsers(const std::string& path, long records, Date first_day);

// The lines of a BBS configuration file, each ending in CR LF: the BBS name, the sysop's first
// and last name, the user-file path on line 20, filler on the other lines up to `line_count`.
std::string BbsConfiguration(std::string_view bbs_name, std::string_view sysop_first,
                             std::string_view sysop_last, std::string_view user_file_path,
                             int line_count = 150);

}  // namespace velomire::fixture
