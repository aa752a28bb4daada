/*
 * Builds a complete BBS in a temporary directory and runs the installed program on it. The
 * constructor writes a working set of files, the Write methods replace single ones before a run,
 * and ReadScreens() collects what the program produced. The files refer to each other by path: the
 * settings name the configuration and screens, and the configuration names the user file.
 */
#include "tests/support/installed_bbs.h"

#include <filesystem>

#include "demo/bbs_fixture.h"

namespace velomire::test {

namespace fs = std::filesystem;

std::string UsersBornOn(int first, int count, std::string_view birth_date) {
  std::string records;
  records.reserve(static_cast<size_t>(count) * fixture::kRecordSize);
  // The end is exclusive: first 5 and count 3 give USER 5, USER 6 and USER 7.
  for (int n = first; n < first + count; ++n) {
    records += fixture::UserRecord("USER " + std::to_string(n), birth_date);
  }
  return records;
}

// InstallProgram() uses dir_, which is therefore declared before program_.
InstalledBbs::InstalledBbs() : program_(InstallProgram(dir_, "bin/velomire")) {
  WriteConfiguration("Example Board");
  WriteUsers("");
  fs::create_directories(ScreenDirectory());
  WriteSettings(StandardSettings());
}

void InstalledBbs::WriteConfiguration(std::string_view bbs_name) const {
  dir_.Write("bbs/tarquel.dat", fixture::BbsConfiguration(bbs_name, "Pat", "Doe", UserFilePath()));
}

void InstalledBbs::WriteUsers(std::string_view records) const {
  dir_.Write("bbs/users.dat", records);
}

void InstalledBbs::WriteSettings(std::string_view text) const {
  dir_.Write("bin/velomir.INI", text);
}

std::string InstalledBbs::StandardSettings() const {
  // Indexes 0 and 2 are the plain screens; the settings do not mention the colour ones.
  const std::vector<std::string> screens = ScreenPaths();
  return "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + ConfigurationPath() +
         "\r\n[Files Setup]\r\nHello=-1\r\nHelloScreen=" + screens[0] +
         "\r\nBulletin=-1\r\nBulletinScreen=" + screens[2] + "\r\n";
}

std::vector<std::string> InstalledBbs::ScreenPaths() const {
  const std::string hello = ScreenDirectory() + "/hello1";
  const std::string bulletin = ScreenDirectory() + "/bday";
  return {hello, hello + "c", bulletin, bulletin + "c"};
}

std::vector<std::string> InstalledBbs::ReadScreens() const {
  std::vector<std::string> contents;
  for (const std::string& path : ScreenPaths()) {
    // A missing screen and an empty one look the same to the caller.
    contents.push_back(fs::exists(path) ? ReadFile(path) : "");
  }
  return contents;
}

void InstalledBbs::WriteOldScreens() const {
  for (const std::string& path : ScreenPaths()) WriteFile(path, "old " + path + "\r\n");
}

RunResult InstalledBbs::RunAt(const std::string& date, long file_size_limit) const {
  RunOptions options;
  options.date = date;
  options.file_size_limit = file_size_limit;
  return RunUnattended(options);
}

RunResult InstalledBbs::RunUnattended(const RunOptions& options) const {
  return Run(program_, {"/W"}, options);
}

}  // namespace velomire::test
