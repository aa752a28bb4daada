#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/process.h"
#include "platform/text.h"
#include "settings/ini.h"

namespace velomire {
namespace {

constexpr char kUserInfo[] = "UserInfo";
constexpr char kFilesSetup[] = "Files Setup";
constexpr char kDrives[] = "Drives";
// The default of every number key; for a switch it means on, for FirstRun not set up.
constexpr char kMinusOne[] = "-1";

// Reads the loaded keys of `document` and keeps the failure of the first whose value the
// program's 8-bit texts cannot hold: acting on its "?"s would read or write some other file.
class SettingsReader {
 public:
  SettingsReader(const IniDocument& document, const std::string& path)
      : document_(document), path_(path) {}

  std::string Text(std::string_view section, std::string_view key, std::string_view fallback) {
    bool lossy = false;
    std::string text = document_.Get(section, key, fallback, kProfileBufferSize, &lossy);
    if (lossy && status_.ok()) {
      status_ = Status::Error(
          path_, std::string(key) + " holds a character that the ANSI code page cannot hold");
    }
    return text;
  }
  double Number(std::string_view section, std::string_view key) {
    return ParseNumber(Text(section, key, kMinusOne));
  }
  const Status& status() const { return status_; }

 private:
  const IniDocument& document_;
  const std::string& path_;
  Status status_;
};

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

// Reads the file into `document` and its settings into `settings`, which keeps its defaults
// unless the file reads as sound settings.
Status ReadSettingsFile(const std::string& settings_path, IniDocument& document,
                        Settings& settings) {
  if (Status read = ReadIniFile(settings_path, document); !read.ok()) return read;
  const Settings defaults;
  SettingsReader reader(document, settings_path);
  Settings loaded;
  loaded.DatFile = reader.Text(kUserInfo, "Datfile", defaults.DatFile);
  loaded.FirstRun = NearestInt16(reader.Number(kUserInfo, "firstrun"));
  loaded.Hello = reader.Number(kFilesSetup, "Hello");
  loaded.HelloScreen = reader.Text(kFilesSetup, "HelloScreen", defaults.HelloScreen);
  loaded.Bulletin = reader.Number(kFilesSetup, "Bulletin");
  loaded.BulletinScreen = reader.Text(kFilesSetup, "BulletinScreen", defaults.BulletinScreen);
  loaded.Drives = ReadDrives(document);
  if (reader.status().ok()) settings = std::move(loaded);
  return reader.status();
}

}  // namespace

std::string FindSettingsFile(const std::string& directory) {
  std::string exact = JoinPath(directory, kSettingsFileName);
#ifndef _WIN32
  std::error_code error;
  if (std::filesystem::symlink_status(exact, error).type() !=
      std::filesystem::file_type::not_found) {
    return exact;
  }
  std::string found;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (EqualsIgnoringAsciiCase(name, kSettingsFileName) && (found.empty() || name < found)) {
      found = name;
    }
  }
  if (!found.empty()) return JoinPath(directory, found);
#endif
  return exact;
}

Status LoadSettings(const std::string& settings_path, Settings& settings) {
  IniDocument document;
  settings = Settings();
  if (Status read = ReadSettingsFile(settings_path, document, settings); !read.ok()) return read;
  // The program never writes an empty settings file, but a crash can leave one (an editor's save
  // cut short, a file system that lost the data): its defaults would switch on screens that the
  // sysop switched off. A save may replace it, as it holds nothing to keep.
  std::error_code error;
  if (document.IsBlank() && std::filesystem::exists(settings_path, error)) {
    return Status::Error(settings_path, "the file is empty");
  }
  return Status();
}

Status CheckSettingsInUse(const Settings& settings, const std::string& settings_path) {
  const struct {
    bool used;
    const char* key;
    const std::string& path;
  } paths[] = {
      {true, "DatFile", settings.DatFile},
      {settings.Hello != 0, "HelloScreen", settings.HelloScreen},
      {settings.Bulletin != 0, "BulletinScreen", settings.BulletinScreen},
  };
  for (const auto& setting : paths) {
    if (setting.used && setting.path.empty()) {
      return Status::Error(settings_path, std::string(setting.key) + " is empty");
    }
  }
  return Status();
}

Status SaveSettings(const std::string& settings_path, const Settings& settings,
                    const RecordedNames& names) {
  IniDocument document;
  // Never replace a file that does not read as settings: it may hold lines of the sysop's, such
  // as "Drives", and the sysop has been told why it was not read.
  Settings read;
  if (Status status = ReadSettingsFile(settings_path, document, read); !status.ok()) {
    return status;
  }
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
