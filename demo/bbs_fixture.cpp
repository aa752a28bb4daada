#include "demo/bbs_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/date.h"

namespace velomire::fixture {

namespace {

enum Kind { kText, kNumber };

struct Field {
  size_t offset;
  size_t width;
  Kind kind;
};

// The 83 fields of a user record, written out from the user file's own description, in order:
// the user name is field 1 and the birth date field 6. Text is padded with blanks; a number is
// stored least significant byte first, zero here.
constexpr Field kFields[] = {
    {0, 25, kText},     {25, 20, kText},    {45, 15, kText},    {60, 14, kText},
    {74, 10, kText},    {84, 8, kText},     {92, 8, kText},     {100, 8, kText},
    {108, 8, kText},    {116, 8, kText},    {124, 5, kText},    {129, 2, kNumber},
    {131, 2, kNumber},  {133, 2, kNumber},  {135, 2, kNumber},  {137, 8, kText},
    {145, 8, kText},    {153, 8, kText},    {161, 820, kText},  {981, 1, kText},
    {982, 1, kText},    {983, 1, kText},    {984, 2, kNumber},  {986, 2, kNumber},
    {988, 1, kText},    {989, 2, kNumber},  {991, 1, kText},    {992, 4, kNumber},
    {996, 1, kText},    {997, 1, kText},    {998, 1, kText},    {999, 1, kText},
    {1000, 14, kText},  {1014, 14, kText},  {1028, 14, kText},  {1042, 1, kText},
    {1043, 1, kText},   {1044, 60, kText},  {1104, 1, kText},   {1105, 1, kText},
    {1106, 60, kText},  {1166, 1, kText},   {1167, 1, kText},   {1168, 1, kText},
    {1169, 1, kText},   {1170, 1, kText},   {1171, 1, kText},   {1172, 1, kText},
    {1173, 2, kNumber}, {1175, 8, kText},   {1183, 1, kText},   {1184, 2, kNumber},
    {1186, 5, kText},   {1191, 1, kText},   {1192, 1, kText},   {1193, 1, kText},
    {1194, 1, kText},   {1195, 1, kText},   {1196, 4, kNumber}, {1200, 16, kText},
    {1216, 37, kText},  {1253, 1, kText},   {1254, 2, kNumber}, {1256, 1, kText},
    {1257, 2, kNumber}, {1259, 2, kNumber}, {1261, 1, kText},   {1262, 1, kText},
    {1263, 2, kNumber}, {1265, 1, kText},   {1266, 20, kText},  {1286, 1, kText},
    {1287, 1, kText},   {1288, 1, kText},   {1289, 1, kText},   {1290, 3, kText},
    {1293, 2, kNumber}, {1295, 1, kText},   {1296, 2, kNumber}, {1298, 50, kText},
    {1348, 10, kText},  {1358, 10, kText},  {1368, 7, kText}};
constexpr size_t kUserName = 0;
constexpr size_t kBirthDate = 5;

// Each field starts where the one before ends, and the last ends at the record's end.
constexpr bool FieldsArePacked() {
  size_t next = 0;
  for (const Field& field : kFields) {
    if (field.offset != next) return false;
    next += field.width;
  }
  return next == kRecordSize;
}
static_assert(std::size(kFields) == 83 && FieldsArePacked());
static_assert(kFields[kUserName].width == kNameWidth && kFields[kBirthDate].width == 8);

// `text` in `field` of `record`, cut to the field's width; the field's blanks pad a shorter one.
void Put(std::string& record, const Field& field, std::string_view text) {
  text = text.substr(0, field.width);
  record.replace(field.offset, text.size(), text);
}

}  // namespace

std::string BirthDate(Date birthday, int birth_year) {
  char text[16];  // room for any int, though each field has two digits
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", birthday.month, birthday.day,
                birth_year % 100);
  return text;
}

std::string UserRecord(std::string_view name, std::string_view birth_date) {
  std::string record;
  record.reserve(kRecordSize);
  for (const Field& field : kFields) record.append(field.width, field.kind == kText ? ' ' : '\0');
  Put(record, kFields[kUserName], name);
  Put(record, kFields[kBirthDate], birth_date);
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
