// What the tests of the setup window share, with or without a toolkit: a host that records what
// the window shows and asks, and a BBS tree in a temporary directory with its configuration, user
// file, screen folders and settings file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "app/window_host.h"
#include "tests/support/test_support.h"

namespace velomire {

// Shows a message in a failed assertion.
void PrintTo(const Message& message, std::ostream* out);

namespace test {

class RecordingHost : public WindowHost {
 public:
  void ShowMessage(const Message& message) override { messages.push_back(message); }
  void ShowAbout(const std::string& version) override { about_versions.push_back(version); }
  void EndProgram(int exit_code) override { exit_codes.push_back(exit_code); }

  std::vector<Message> messages;
  std::vector<std::string> about_versions;
  std::vector<int> exit_codes;
};

// The date every generation of these tests runs on.
inline constexpr Date kToday = {2024, 6, 10};

struct SavedSettings {
  std::string first_run = " 0";
  std::string dat_file = {};  // the tree's configuration when empty
  std::string hello = "-1";
  std::string hello_screen = {};  // the tree's HELLO screen when empty
  std::string bulletin = "-1";
  std::string bulletin_screen = {};  // the tree's bulletin when empty
};

class BbsTree {
 public:
  BbsTree();

  const TempDir& dir() const { return dir_; }
  const std::string& dat_file() const { return dat_file_; }
  std::string hello_screen() const { return dir_.At("screen/hello1"); }
  std::string bulletin_screen() const { return dir_.At("blt/bday"); }
  std::string settings_path() const { return dir_.At("velomir.INI"); }

  // Writes the settings file as the program would.
  void WriteSettings(const SavedSettings& saved) const;
  std::string SettingsBytes() const { return ReadFile(settings_path()); }

  // The state start-up gives: settings loaded from the tree's file, today fixed.
  ProgramState StartUpState() const;

 private:
  TempDir dir_;
  std::string dat_file_;
};

// The value text of `key` in the settings bytes, or "<absent>".
std::string IniValue(const std::string& settings_bytes, const std::string& key);

}  // namespace test
}  // namespace velomire
