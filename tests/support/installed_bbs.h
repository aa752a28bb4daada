// The BBS the end-to-end tests run the real program on: the program installed in a temporary
// directory with its settings beside it, the BBS configuration and user file, and both screens.
// POSIX only, like starting the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace velomire::test {

// Records "USER <first>" to "USER <first + count - 1>", all born on `birth_date`.
std::string UsersBornOn(int first, int count, std::string_view birth_date);

// The program in bin/ with its settings beside it, the BBS configuration ("Example Board", sysop
// Pat Doe) and an empty user file in bbs/, and both screens, switched on, in screens/: hello1,
// hello1c, bday, bdayc.
class InstalledBbs {
 public:
  InstalledBbs();

  const TempDir& dir() const { return dir_; }
  const std::string& program() const { return program_; }

  void WriteConfiguration(std::string_view bbs_name) const;
  void WriteUsers(std::string_view records) const;
  // The settings file, as given; StandardSettings() names this BBS's files.
  void WriteSettings(std::string_view text) const;
  std::string StandardSettings() const;

  std::string ConfigurationPath() const { return dir_.At("bbs/tarquel.dat"); }
  std::string UserFilePath() const { return dir_.At("bbs/users.dat"); }
  std::string ScreenDirectory() const { return dir_.At("screens"); }
  // The four screen files, HELLO plain and colour, then the bulletin's.
  std::vector<std::string> ScreenPaths() const;
  // The contents of the four screen files, "" for one that is missing.
  std::vector<std::string> ReadScreens() const;
  // Puts a short old screen in place of each of the four files.
  void WriteOldScreens() const;

  // Runs the program with "/W" at noon of `date`.
  RunResult RunAt(const std::string& date, long file_size_limit = -1) const;
  // Runs the program with "/W" and the options given (a time of day, a time zone, ...).
  RunResult RunUnattended(const RunOptions& options) const;

 private:
  TempDir dir_;
  std::string program_;
};

}  // namespace velomire::test
