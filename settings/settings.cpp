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
DriveMap ReadDrives(const IniDocument& document, const std::string& settings_path) {
  const std::string folder = std::filesystem::path(settings_path).parent_path().string();
  DriveMap drives;
  for (const auto& [key, value] : document.Entries(kDrives)) {
    if (key.size() != 1 || !IsAsciiLetter(key[0])) continue;
    drives.emplace(DriveLetter(key), MappedFolder(value, folder.empty() ? "." : folder));
  }
  return drives;
}

// The keys each section holds that the program reads or writes.
struct KnownKey {
  const char* section;
  const char* key;
};
constexpr KnownKey kKnownKeys[] = {
    {kUserInfo, "DatFile"},       {kUserInfo, "FirstRun"},   {kUserInfo, "SysopFirst"},
    {kUserInfo, "SysopLast"},     {kUserInfo, "BBSName"},    {kFilesSetup, "Hello"},
    {kFilesSetup, "HelloScreen"}, {kFilesSetup, "Bulletin"}, {kFilesSetup, "BulletinScreen"},
};

// How many single-character edits turn `a` into `b`, letters compared without regard to case.
size_t EditDistance(std::string_view a, std::string_view b) {
  const std::string upper_a = AsciiUpper(a);
  const std::string upper_b = AsciiUpper(b);
  std::vector<size_t> row(upper_b.size() + 1);
  for (size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= upper_a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= upper_b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min(
          {above + 1, row[j - 1] + 1, diagonal + (upper_a[i - 1] == upper_b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row.back();
}

const KnownKey& NearestKnownKey(std::string_view key) {
  // Every key of a correct file is a known one, its own nearest: no distance is worked out.
  for (const KnownKey& known : kKnownKeys) {
    if (EqualsIgnoringAsciiCase(key, known.key)) return known;
  }
  const KnownKey* nearest = &kKnownKeys[0];
  size_t nearest_distance = EditDistance(key, nearest->key);
  for (const KnownKey& known : kKnownKeys) {
    const size_t distance = EditDistance(key, known.key);
    if (distance < nearest_distance) {
      nearest = &known;
      nearest_distance = distance;
    }
  }
  return *nearest;
}

// A sign, digits and an optional fraction, and nothing else but the blanks around them.
bool IsNumberText(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  bool digit_seen = false;
  bool point_seen = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit_seen = true;
    } else if (c == '.' && !point_seen) {
      point_seen = true;
    } else {
      return false;
    }
  }
  return digit_seen;
}

std::string NumberText(double value, std::string_view non_negative_prefix);

std::string SwitchWarning(std::string_view key, std::string_view value, const std::string& path) {
  const double number = ParseNumber(value);
  std::string reads = NumberText(number, "");
  const char* screen = key == "Hello" ? "the HELLO screen" : "the bulletin";
  return std::string(key) + "=" + std::string(value) + " in " + path +
         " is not a number: it reads as " + reads + ", which switches " + screen +
         (number == 0 ? " off" : " on") + " (-1 is on, 0 is off)";
}

// Marks the paths the file sets, and notes each key of `section` the program does not know and
// each switch that is not a number.
void NoteSection(const IniDocument& document, const char* section, const std::string& path,
                 SettingsNotes& notes) {
  for (const auto& [key, value] : document.Entries(section)) {
    const KnownKey& nearest = NearestKnownKey(key);
    const bool known = EqualsIgnoringAsciiCase(key, nearest.key);
    if (!known || std::string_view(nearest.section) != section) {
      notes.warnings.push_back(key + " in [" + section + "] of " + path +
                               " is not a setting Velomire reads; the nearest is " + nearest.key +
                               " in [" + nearest.section + "]");
      continue;
    }
    const std::string_view name = nearest.key;
    if ((name == "Hello" || name == "Bulletin") && !IsNumberText(value)) {
      notes.warnings.push_back(SwitchWarning(name, value, path));
    }
    if (name == "DatFile") notes.dat_file_given = true;
    if (name == "HelloScreen") notes.hello_screen_given = true;
    if (name == "BulletinScreen") notes.bulletin_screen_given = true;
  }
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

// `text` with each byte beyond ASCII as "\xNN", for a name that is not text in the file's encoding.
std::string WithBytesShown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      shown += c;
    } else {
      shown += EscapedByte(byte);
    }
  }
  return shown;
}

const char* EncodingName(ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kAnsi) return "ANSI";
  return encoding == ProfileEncoding::kUtf8 ? "UTF-8" : "UTF-16";
}

// Notes each line of the file that the reader passes over although it looks meant: a section
// header without its "]" anywhere, a line without "=" inside the program's sections.
void NoteStrayLines(const IniDocument& document, const std::string& path, SettingsNotes& notes) {
  // Enough of a line to find it by: a line of any length stays a short one on standard error.
  constexpr size_t kShownOfALine = 60;
  for (const IniDocument::StrayLine& line : document.StrayLines()) {
    size_t shown = std::min(line.text.size(), kShownOfALine);
    while (shown < line.text.size() &&
           (static_cast<unsigned char>(line.text[shown]) & 0xc0) == 0x80) {
      --shown;
    }
    const std::string where = "line " + std::to_string(line.number) + " of " + path + ", \"" +
                              line.text.substr(0, shown) +
                              (shown < line.text.size() ? "...\", " : "\", ");
    const std::string section = line.section.empty() ? "no section" : "[" + line.section + "]";
    if (line.header) {
      notes.warnings.push_back(where +
                               "opens no section, as it lacks its \"]\": the lines after it "
                               "stay in " +
                               section);
    } else if (EqualsIgnoringAsciiCase(line.section, kUserInfo) ||
               EqualsIgnoringAsciiCase(line.section, kFilesSetup)) {
      notes.warnings.push_back(where + "in " + section +
                               " sets nothing: a setting is written Key=value");
    }
  }
}

// Reads the file into `document` and its settings into `settings`, which keeps its defaults
// unless the file reads as sound settings. `opened`, when given and open, is the file itself.
Status ReadSettingsFile(const std::string& settings_path, IniDocument& document, Settings& settings,
                        SettingsNotes* notes = nullptr, InputFile* opened = nullptr) {
  if (Status read = opened != nullptr && opened->descriptor() >= 0
                        ? ReadIniFile(*opened, document)
                        : ReadIniFile(settings_path, document);
      !read.ok()) {
    return read;
  }
  const Settings defaults;
  SettingsReader reader(document, settings_path);
  Settings loaded;
  loaded.DatFile = reader.Text(kUserInfo, "Datfile", defaults.DatFile);
  loaded.FirstRun = NearestInt16(reader.Number(kUserInfo, "firstrun"));
  loaded.Hello = reader.Number(kFilesSetup, "Hello");
  loaded.HelloScreen = reader.Text(kFilesSetup, "HelloScreen", defaults.HelloScreen);
  loaded.Bulletin = reader.Number(kFilesSetup, "Bulletin");
  loaded.BulletinScreen = reader.Text(kFilesSetup, "BulletinScreen", defaults.BulletinScreen);
  loaded.Drives = ReadDrives(document, settings_path);
  if (!reader.status().ok()) return reader.status();
  settings = std::move(loaded);
  if (notes != nullptr) {
    *notes = SettingsNotes();
    notes->encoding = document.encoding();
    NoteSection(document, kUserInfo, settings_path, *notes);
    NoteSection(document, kFilesSetup, settings_path, *notes);
    NoteStrayLines(document, settings_path, *notes);
  }
  return Status();
}

}  // namespace

std::string FindSettingsFile(const std::string& directory, bool* there) {
  return FindFileName(directory, kSettingsFileName, there);
}

Status LoadSettings(const std::string& settings_path, Settings& settings, SettingsNotes* notes,
                    InputFile* opened) {
  IniDocument document;
  settings = Settings();
  if (notes != nullptr) *notes = SettingsNotes();
  if (Status read = ReadSettingsFile(settings_path, document, settings, notes, opened);
      !read.ok()) {
    return read;
  }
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

Status SetDrives(const std::string& settings_path, const std::vector<DriveFolder>& drives) {
  IniDocument document;
  Settings read;
  if (Status status = ReadSettingsFile(settings_path, document, read); !status.ok()) {
    return status;
  }
  for (const auto& [drive, folder] : drives) {
    if (!document.CanHold(folder)) {
      const std::string encoding = EncodingName(document.encoding());
      return Status::Error(settings_path, "the folder " + WithBytesShown(folder) + " for " +
                                              std::string(1, drive) + ": is not UTF-8, and this " +
                                              encoding +
                                              " file would hold it as another folder's name");
    }
    document.Set(kDrives, std::string(1, drive), folder);
  }
  return WriteIniFile(settings_path, document);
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
