// The sysop's settings, kept in the private profile "velomir.INI" beside the program. Loading
// never fails: what is missing takes its default. Saving writes the nine keys in their order and
// replaces the file as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/status.h"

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

// The three names of the BBS configuration that each save records; the program never reads
// them back.
struct RecordedNames {
  std::string_view SysopFirst;
  std::string_view SysopLast;
  std::string_view BBSName;
};

// Reads the settings from the file at `settings_path`. A missing or unreadable file, section or
// key gives the field's default. Texts keep at most 99 characters; number keys take their leading
// number, FirstRun rounded to the nearest integer (a half to the even one) within 16 bits.
Settings LoadSettings(const std::string& settings_path);

// Writes the nine keys from `settings` and `names` into the file at `settings_path`, keeping
// every other line of it. A file that exists but cannot be read is left alone and its failure
// returned; otherwise the result is that of writing the new file.
Status SaveSettings(const std::string& settings_path, const Settings& settings,
                    const RecordedNames& names);

}  // namespace velomire
