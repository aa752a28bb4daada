#include "demo/bbs_fixture.h"

#include <cstdio>
#include <fstream>

#include "screens/birthdays.h"

namespace velomire::fixture {

std::string BirthDate(Date birthday, int birth_year) {
  char text[16];  // room for any int, though each field has two digits
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", birthday.month, birthday.day,
                birth_year % 100);
  return text;
}

std::string UserRecord(std::string_view name, std::string_view birth_date) {
  std::string record(kUserRecordSize, ' ');
  record.replace(kUserNameOffset, name.substr(0, kUserNameWidth).size(),
                 name.substr(0, kUserNameWidth));
  record.replace(kBirthDateOffset, birth_date.substr(0, kBirthDateWidth).size(),
                 birth_date.substr(0, kBirthDateWidth));
  return record;
}

bool WriteWeekApartUsers(const std::string& path, long records, Date first_day) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (long record = 0; record < records && out; ++record) {
    const Date birthday = AddDays(first_day, static_cast<int>(record * 7 % 364));
    out << UserRecord("USER " + std::to_string(record + 1), BirthDate(birthday));
  }
  return static_cast<bool>(out.flush());
}

std::string BbsConfiguration(std::string_view bbs_name, std::string_view sysop_first,
                             std::string_view sysop_last, std::string_view user_file_path,
                             int line_count) {
  std::string text;
  for (int line = 1; line <= line_count; ++line) {
    switch (line) {
      case 1:
        text += bbs_name;
        break;
      case 2:
        text += sysop_first;
        break;
      case 3:
        text += sysop_last;
        break;
      case 20:
        text += user_file_path;
        break;
      default:
        text += "0";
        break;
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace velomire::fixture
