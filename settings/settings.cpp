#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text.h"
#include "settings/ini.h"

namespace velomire {
namespace {

constexpr char kUserInfo[] = "UserInfo";
constexpr char kFilesSetup[] = "Files Setup";
constexpr char kDrives[] = "Drives";
// The default of every number key; for a switch it means on, for FirstRun not set up.
constexpr char kMinusOne[] = "-1";

double ReadNumber(const IniDocument& document, std::string_view section, std::string_view key) {
  return ParseNumber(document.Get(section, key, kMinusOne));
}

// FirstRun is a 16-bit integer: the nearest one, a half going to the even neighbour, and a number
// beyond the range taken as its end. A clamped value is never -1, so a hand-written huge number
// still counts as set up.
std::int16_t NearestInt16(double value) {
  const double clamped = std::clamp(value, -32768.0, 32767.0);
  // remainder() rounds its quotient half to even whatever the floating-point rounding mode.
  return static_cast<std::int16_t>(clamped - std::remainder(clamped, 1.0));
}

// "C=/srv/bbs" lines of the sysop's own: a single letter of either case names the drive, and the
// blanks around the directory do not count (a hand-typed "C = /srv/bbs" would otherwise name a
// relative path). Other keys are ignored.
DriveMap ReadDrives(const IniDocument& document) {
  DriveMap drives;
  for (const auto& [key, value] : document.Entries(kDrives)) {
    const std::string letter = AsciiUpper(key);
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') continue;
    drives.emplace(letter[0], TrimBlanks(value));
  }
  return drives;
}

// The decimal digits of `value`, after "-" when it is negative and after `non_negative_prefix`
// otherwise: -1 gives "-1", 0 gives " 0" or "0". A value with a fraction, or beyond 16 bits, which
// only a hand-edited file holds, is written in its shortest fixed form, which reads back as the
// same number. One whose text would not fit the profile buffer is written "-1", so that a switch
// stays on; a 16-bit integer always fits.
std::string NumberText(double value, std::string_view non_negative_prefix) {
  std::string text(value < 0 ? "-" : non_negative_prefix);
  char digits[kProfileBufferSize];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed);
  if (error != std::errc()) return kMinusOne;
  text.append(digits, end);
  if (text.size() >= kProfileBufferSize || ParseNumber(text) != value) return kMinusOne;
  return text;
}

}  // namespace

Settings LoadSettings(const std::string& settings_path) {
  IniDocument document;
  // A file that cannot be read loads like a missing one: every field takes its default.
  static_cast<void>(ReadIniFile(settings_path, document));
  const Settings defaults;
  Settings settings;
  settings.DatFile = document.Get(kUserInfo, "Datfile", defaults.DatFile);
  settings.FirstRun = NearestInt16(ReadNumber(document, kUserInfo, "firstrun"));
  settings.Hello = ReadNumber(document, kFilesSetup, "Hello");
  settings.HelloScreen = document.Get(kFilesSetup, "HelloScreen", defaults.HelloScreen);
  settings.Bulletin = ReadNumber(document, kFilesSetup, "Bulletin");
  settings.BulletinScreen = document.Get(kFilesSetup, "BulletinScreen", defaults.BulletinScreen);
  settings.Drives = ReadDrives(document);
  return settings;
}

Status SaveSettings(const std::string& settings_path, const Settings& settings,
                    const RecordedNames& names) {
  IniDocument document;
  // Never replace a file we could not read: it may hold lines of the sysop's, such as "Drives".
  if (Status read = ReadIniFile(settings_path, document); !read.ok()) return read;
  document.Set(kUserInfo, "SysopFirst", names.SysopFirst);
  document.Set(kUserInfo, "SysopLast", names.SysopLast);
  document.Set(kUserInfo, "BBSName", names.BBSName);
  document.Set(kUserInfo, "FirstRun", NumberText(settings.FirstRun, " "));
  document.Set(kUserInfo, "DatFile", settings.DatFile);
  document.Set(kFilesSetup, "Hello", NumberText(settings.Hello, " "));
  document.Set(kFilesSetup, "HelloScreen", settings.HelloScreen);
  document.Set(kFilesSetup, "Bulletin", NumberText(settings.Bulletin, ""));
  document.Set(kFilesSetup, "BulletinScreen", settings.BulletinScreen);
  return WriteIniFile(settings_path, document);
}

}  // namespace velomire
