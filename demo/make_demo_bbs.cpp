// Lays out a small demo BBS as a DOS BBS keeps it, under a directory given on the command line:
// drive_c/TARQUEL with the BBS configuration, a user file of a dozen callers whose birthdays fall
// around today, and empty screen directories; beside it a velomir.INI that maps drive C:.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "demo/bbs_fixture.h"
#include "demo/temp_dir.h"
#include "platform/date.h"

namespace {

namespace fs = std::filesystem;
using velomire::Date;

struct DemoUser {
  std::string_view name;
  int days_from_today;  // where the birthday falls, relative to today
  int birth_year;
};

constexpr DemoUser kUsers[] = {
    {"ALICE ARCHER", 0, 71},  {"BOB BAKER", -2, 64},     {"CAROL CHAPMAN", 2, 88},
    {"DAVE DRAPER", 2, 59},   {"ERIN ELDER", 4, 93},     {"FRANK FLETCHER", 9, 77},
    {"GRACE GARDNER", 6, 82}, {"HANK HOLLOWAY", 30, 68}, {"IRIS INGRAM", 1, 90},
    {"JACK JOINER", 7, 85},   {"KATE KEELER", 4, 79},    {"LEO LARK", 180, 99},
};

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  velomire::fixture::WriteFile(path.string(), bytes);
}

std::string SettingsFile(const fs::path& drive_c) {
  const std::string lines[] = {
      "[UserInfo]",
      "FirstRun= 0",
      "DatFile=C:\\TARQUEL\\TARQUEL.DAT",
      "[Files Setup]",
      "Hello=-1",
      "HelloScreen=C:\\TARQUEL\\SCREEN\\HELLO1",
      "Bulletin=-1",
      "BulletinScreen=C:\\TARQUEL\\BLT\\BDAY",
      "[Drives]",
      "C=" + drive_c.string(),
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Writes the demo BBS under `root`; throws when a file cannot be written.
void MakeDemo(const fs::path& root) {
  const fs::path bbs = root / "drive_c" / "TARQUEL";
  const Date today = velomire::LocalToday();

  std::string users;
  for (const DemoUser& user : kUsers) {
    users += velomire::fixture::UserRecord(
        user.name, velomire::fixture::BirthDate(velomire::AddDays(today, user.days_from_today),
                                                user.birth_year));
  }
  // Line 20 as the BBS writes it: an upper-case DOS path padded with blanks.
  Write(bbs / "TARQUEL.DAT", velomire::fixture::BbsConfiguration(
                                 "Velomire Demo BBS", "Sam", "Sysop", "C:\\TARQUEL\\USERS.DAT   "));
  Write(bbs / "USERS.DAT", users);
  fs::create_directories(bbs / "SCREEN");
  fs::create_directories(bbs / "BLT");
  Write(root / "velomir.INI", SettingsFile(root / "drive_c"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  try {
    const fs::path root = fs::absolute(argv[1]);
    MakeDemo(root);
    std::printf("Demo BBS written to %s\n", root.string().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
