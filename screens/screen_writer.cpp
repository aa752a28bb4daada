#include "screens/screen_writer.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string_view>

#include "platform/native_path.h"
#include "platform/text.h"

namespace velomire {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNoBirthdays = "No birthdays coming up this week!";
constexpr std::string_view kNameIndent = "   ";
constexpr int kRed = 31, kGreen = 32, kYellow = 33, kCyan = 36;
constexpr std::int16_t kNameColourCount = 5;

// Palette slot of a code: 30 to 37 first, then 40 to 47; -1 for any other code.
int PaletteSlot(int code) {
  if (code >= 30 && code <= 37) return code - 30;
  if (code >= 40 && code <= 47) return code - 40 + 8;
  return -1;
}

// A file the generation is about to write: the path as the sysop wrote it and as the system
// names it.
struct Target {
  std::string shown;
  std::string system;
};

// Both files of a screen get the same line; the colour file's version carries the sequences.
void WriteLine(ScreenSet::Screen& screen, std::string_view plain, std::string_view colour) {
  screen.plain->Write(plain);
  screen.plain->Write(kLineEnd);
  screen.colour->Write(colour);
  screen.colour->Write(kLineEnd);
}

void WriteHeader(ScreenSet::Screen& screen, const BbsInfo& bbs, bool no_matches,
                 const AnsiPalette& palette, Date today) {
  WriteLine(screen, bbs.BBSName, palette[kGreen] + bbs.BBSName);
  const std::string sysop = "Sysop: ";
  const std::string name = bbs.SysopFirst + " " + bbs.SysopLast;
  WriteLine(screen, sysop + name, palette[kCyan] + sysop + palette[kGreen] + name);
  const std::string week = "Birthdays coming up this week! (" + FormatHeaderDate(today) + ")";
  WriteLine(screen, week, palette[kYellow] + week);
  if (!no_matches) return;
  WriteLine(screen, " ", " ");
  WriteLine(screen, kNoBirthdays, palette[kRed] + std::string(kNoBirthdays));
}

// `path` made absolute, without "." and ".." steps; as given when the working directory is
// unknown.
std::string Normalised(const std::string& path) {
  std::error_code error;
  const std::filesystem::path native = NativePath(path);
  const std::filesystem::path absolute = std::filesystem::absolute(native, error);
  return NarrowName((error ? native : absolute).lexically_normal());
}

// Whether two resolved paths name one file: the same text (on Windows regardless of case) once
// normalised, or, for files that exist, the same file on disk (links included).
bool SameFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
  if (EqualsIgnoringAsciiCase(Normalised(a), Normalised(b))) return true;
#else
  if (Normalised(a) == Normalised(b)) return true;
#endif
  std::error_code error;
  return std::filesystem::equivalent(NativePath(a), NativePath(b), error);
}

// What would stop a target from being put in place at the end of the generation, found before
// anything is written: no name, a directory in its place, or a file that another target of the
// same generation also names.
Status CheckTarget(const std::vector<Target>& targets, size_t index) {
  const Target& target = targets[index];
  if (target.system.empty()) return Status::FromErrno(target.shown, ENOENT);
  std::error_code error;
  if (std::filesystem::is_directory(NativePath(target.system), error)) {
    return Status::FromErrno(target.shown, EISDIR);
  }
  for (size_t earlier = 0; earlier < index; ++earlier) {
    if (SameFile(targets[earlier].system, target.system)) {
      return Status::Error(target.shown, "used for two screen files");
    }
  }
  return Status();
}

// The plain and colour file of each enabled screen, HELLO first.
Status EnabledTargets(const Settings& settings, const ScreenSet& screens, const PathRules& rules,
                      std::vector<Target>& targets) {
  const std::string_view paths[] = {settings.HelloScreen, screens.HelloColourPath,
                                    settings.BulletinScreen, screens.BulletinColourPath};
  const bool enabled[] = {settings.Hello != 0, settings.Bulletin != 0};
  for (size_t i = 0; i < std::size(paths); ++i) {
    if (!enabled[i / 2]) continue;
    Target target{std::string(paths[i]), {}};
    if (Status resolved = rules.Resolve(paths[i], target.system); !resolved.ok()) return resolved;
    targets.push_back(std::move(target));
  }
  return Status();
}

Status CreateTemporary(const Target& target, std::unique_ptr<AtomicFile>& file) {
  file = std::make_unique<AtomicFile>(target.system, target.shown);
  return file->Create();
}

Status OpenScreens(const std::vector<Target>& targets, ScreenSet& screens) {
  for (size_t i = 0; i < targets.size(); ++i) {
    if (Status checked = CheckTarget(targets, i); !checked.ok()) return checked;
  }
  for (size_t i = 0; i < targets.size(); i += 2) {
    ScreenSet::Screen& screen = screens.open.emplace_back();
    Status created = CreateTemporary(targets[i], screen.plain);
    if (created.ok()) created = CreateTemporary(targets[i + 1], screen.colour);
    if (!created.ok()) return created;
  }
  return Status();
}

// The plain and colour file of every open screen, HELLO first.
std::vector<AtomicFile*> OpenFiles(const ScreenSet& screens) {
  std::vector<AtomicFile*> files;
  for (const ScreenSet::Screen& screen : screens.open) {
    files.push_back(screen.plain.get());
    files.push_back(screen.colour.get());
  }
  return files;
}

}  // namespace

const std::string& AnsiPalette::operator[](int code) const {
  static const std::string kNone;
  const int slot = PaletteSlot(code);
  return slot < 0 ? kNone : entries_[static_cast<size_t>(slot)];
}

AnsiPalette BuildPalette() {
  AnsiPalette palette;
  for (int base : {30, 40}) {
    for (int code = base; code < base + 8; ++code) {
      palette.entries_[static_cast<size_t>(PaletteSlot(code))] =
          "\x1b[1;" + std::to_string(code) + "m";
    }
  }
  return palette;
}

Status WriteScreenHeaders(const Settings& settings, const BbsInfo& bbs, const MatchList& matches,
                          const AnsiPalette& palette, const PathRules& rules, Date today,
                          ScreenSet& screens) {
  screens.HelloColourPath = settings.HelloScreen + "c";
  screens.BulletinColourPath = settings.BulletinScreen + "c";
  screens.NameColourIndex = 1;
  screens.open.clear();
  std::vector<Target> targets;
  Status status = EnabledTargets(settings, screens, rules, targets);
  if (status.ok()) status = OpenScreens(targets, screens);
  if (!status.ok()) {
    screens.open.clear();
    return status;
  }
  for (ScreenSet::Screen& screen : screens.open) {
    WriteHeader(screen, bbs, matches.empty(), palette, today);
  }
  return Status();
}

void WriteDayList(const MatchList& matches, int lookahead_days, const AnsiPalette& palette,
                  Date today, ScreenSet& screens) {
  if (matches.empty()) return;
  std::int16_t& index = screens.NameColourIndex;
  std::string name_colour;
  for (int offset = 0; offset < lookahead_days; ++offset) {
    const Date day = AddDays(today, offset);
    bool started = false;
    if (index > kNameColourCount) index = 1;
    const std::string label = FormatDayLabel(day);
    for (const Match& match : matches) {
      if (!BirthdayFallsOn(match.BirthDate, day)) continue;
      // Indexes past 5 keep the colour of the name before; the index stops short of wrapping
      // round to the colours within one long day.
      if (index >= 1 && index <= kNameColourCount) name_colour = palette[kRed - 1 + index];
      if (index < std::numeric_limits<std::int16_t>::max()) ++index;
      for (ScreenSet::Screen& screen : screens.open) {
        if (!started) {
          WriteLine(screen, " ", " ");
          WriteLine(screen, label, palette[kCyan] + label);
        }
        const std::string line = std::string(kNameIndent) + match.UserName;
        WriteLine(screen, line, std::string(kNameIndent) + name_colour + match.UserName);
      }
      started = true;
    }
  }
}

// Every file is finished (flushed, synced to the disk and closed) before the first rename, so
// the old screens are replaced only once all new ones are complete on disk; a failure in any of
// them removes all and replaces none. A rename that fails after others have succeeded leaves
// those in place and removes the rest.
Status CloseScreens(ScreenSet& screens) {
  const std::vector<AtomicFile*> files = OpenFiles(screens);
  Status status;
  for (AtomicFile* file : files) {
    Status finished = file->Finish();
    if (status.ok()) status = finished;
  }
  for (AtomicFile* file : files) {
    if (status.ok()) status = file->Commit();
  }
  screens.open.clear();
  return status;
}

}  // namespace velomire
