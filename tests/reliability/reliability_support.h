// What the reliability tests share: a BBS and an installed copy of the program in a temporary
// directory, user files of any size, and starting the program without waiting for it, so that a
// test can kill it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace velomire::test {

// Records "USER <first>" to "USER <first + count - 1>", all born on `birth_date`.
std::string UsersBornOn(int first, int count, std::string_view birth_date);

// The program in bin/ with its settings beside it, the BBS configuration and the user file in
// bbs/, and both screens, switched on, in screens/: hello1, hello1c, bday, bdayc.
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

  RunResult RunAt(const std::string& date, long file_size_limit = -1) const;

 private:
  TempDir dir_;
  std::string program_;
};

// Starts `program` with "/W" at noon of `date` and returns at once. The date comes from
// libfaketime preloaded into the program itself, so that the process id is the program's own.
pid_t StartUnattended(const std::string& program, const std::string& date);

// A failed exit with one line on standard error that holds `message`, such as "<path>: <reason>".
void ExpectOneErrorLine(const RunResult& result, std::string_view message);

}  // namespace velomire::test
