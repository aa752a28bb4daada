// The sysop's settings, kept in the private profile "velomir.INI" beside the program. What is
// missing takes its default; a file that exists but cannot be read, or reads into settings no run
// may act on, is an error, and a save never overwrites one that holds anything. Saving writes the
// nine keys in their order and replaces the file as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input_file.h"
#include "platform/paths.h"
#include "platform/status.h"
#include "settings/profile_text.h"

namespace velomire {

inline constexpr char kSettingsFileName[] = "velomir.INI";

struct Settings {
  std::string DatFile = "c:\\tarquel\\tarquel.dat";
  // -1 until the program has been set up; any other value means set up.
  std::int16_t FirstRun = -1;
  // The two switches hold the number as parsed; 0 is off, anything else on.
  double Hello = -1;
  std::string HelloScreen = "c:\\tarquel\\screen\\hello1";
  double Bulletin = -1;
  std::string BulletinScreen = "c:\\tarquel\\blt\\bday";
  // The optional "Drives" section: which directory stands for each DOS drive. Never written.
  DriveMap Drives;
};

// What loading noticed beyond the settings themselves, for the lines that tell the sysop where a
// value came from and what looks wrong.
struct SettingsNotes {
  // Whether the file sets each path; one it does not set holds its default.
  bool dat_file_given = false;
  bool hello_screen_given = false;
  bool bulletin_screen_given = false;
  // The settings file's encoding: elsewhere than on Windows, the texts of a UTF-8 or UTF-16 file
  // are UTF-8.
  ProfileEncoding encoding = ProfileEncoding::kAnsi;
  // One line each, without the program's name: a key of "UserInfo" or "Files Setup" the program
  // does not know, naming the nearest one it knows; a switch that is not a number.
  std::vector<std::string> warnings;
};

// The three names of the BBS configuration that each save records; the program never reads
// them back.
struct RecordedNames {
  std::string_view SysopFirst;
  std::string_view SysopLast;
  std::string_view BBSName;
};

// The settings file in `directory`: "velomir.INI" when it exists, or else, where names have a
// case, the entry whose name equals it without regard to ASCII case (the first in byte order),
// so that a save replaces the file that was read. "velomir.INI" there when there is neither;
// `there`, when given, says which of the two it is.
std::string FindSettingsFile(const std::string& directory, bool* there = nullptr);

// Reads the settings from the file at `settings_path`. A missing file, section or key gives the
// field's default. Texts keep at most 99 characters; number keys take their leading number,
// FirstRun rounded to the nearest integer (a half to the even one) within 16 bits. Fails, naming
// the file, when it exists but cannot be read, is not text, is empty (or blank), or holds a
// loaded setting that the program's 8-bit texts cannot hold; `settings` then holds the defaults.
// The folders of the "Drives" section are read as MappedFolder reads them, from the settings
// file's folder. `notes`, when given, receives what the load noticed. `opened`, when given and
// open, is that file already opened (ActAsSettingsOwner), read in place of opening it again.
Status LoadSettings(const std::string& settings_path, Settings& settings,
                    SettingsNotes* notes = nullptr, InputFile* opened = nullptr);

// Fails, naming the setting and the settings file, when a setting that a generation uses is
// empty: DatFile, and the path of each screen that is on.
Status CheckSettingsInUse(const Settings& settings, const std::string& settings_path);

// A drive letter and the folder that stands for it, as given.
using DriveFolder = std::pair<char, std::string>;

// Adds or replaces each drive's key (one letter) of the "Drives" section with its folder, in one
// save that keeps every other line of the file; a file that LoadSettings would refuse is left
// alone, and so is one whose encoding cannot hold a folder's name as it is (a name that is not
// UTF-8, for a UTF-8 or UTF-16 file), which would be read back as another folder.
Status SetDrives(const std::string& settings_path, const std::vector<DriveFolder>& drives);

// Writes the nine keys from `settings` and `names` into the file at `settings_path`, keeping
// every other line of it. A file that LoadSettings would refuse is left alone and that failure
// returned, except an empty one, which holds nothing to lose; otherwise the result is that of
// writing the new file.
Status SaveSettings(const std::string& settings_path, const Settings& settings,
                    const RecordedNames& names);

}  // namespace velomire
