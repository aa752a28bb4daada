#include "app/generation.h"

#include <vector>

#include "app/run_messages.h"
#include "platform/replacement.h"
#include "platform/text.h"
#include "screens/birthdays.h"
#include "screens/screen_writer.h"

namespace velomire {
namespace {

// The files a generation reads, which none of its screens may be, however a path reaches them.
std::vector<KeptFile> BbsOwnFiles(const ProgramState& state, const PathRules& rules) {
  std::vector<KeptFile> files;
  std::string path;
  if (rules.Resolve(state.settings.DatFile, path).ok()) {
    files.push_back({path, "the BBS configuration"});
  }
  if (rules.Resolve(state.bbs.UserFilePath, path).ok()) {
    files.push_back({path, "the BBS's user file"});
  }
  if (!state.SettingsPath.empty()) files.push_back({state.SettingsPath, "the settings file"});
  return files;
}

// The setting that names the `index`th file of ScreenTargets.
std::string SettingOfTarget(const Settings& settings, size_t index) {
  return ScreenTargets(settings).at(index).setting;
}

// The enabled screen files on this system, each with the text it is to hold. On a failure,
// `failed` is the setting of the path that failed.
Status DecideTargets(const Settings& settings, const PathRules& rules, const ScreenTexts& texts,
                     std::vector<FileReplacement>& files, std::string& failed) {
  for (const ScreenFile& screen : ScreenTargets(settings)) {
    FileReplacement& file = files.emplace_back();
    file.shown = screen.path;
    file.content = screen.colour ? texts.colour : texts.plain;
    if (Status resolved = rules.Resolve(screen.path, file.target); !resolved.ok()) {
      failed = SettingOfTarget(settings, files.size() - 1);
      return resolved;
    }
  }
  return Status();
}

std::string NothingWritten(const ProgramState& state) {
  return "Hello and Bulletin are both off in " + state.SettingsPath +
         ": no screen is switched on, so no file was written";
}

// `text` as it may reach a terminal: every control byte as "\xNN", so that a caller's name cannot
// move the cursor, set the title or write to the clipboard; a screen's colour sequences (ESC "["
// digits and ";" "m") and line ends (LF, CR LF) as they are when `screen` is set.
std::string ForTerminal(std::string_view text, bool screen = false) {
  std::string shown;
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (screen && byte == 0x1b && text.substr(at + 1).starts_with('[')) {
      const size_t end = text.find_first_not_of("0123456789;", at + 2);
      if (end != std::string_view::npos && text[end] == 'm') {
        shown += text.substr(at, end + 1 - at);
        at = end;
        continue;
      }
    }
    const bool line_end =
        screen && (byte == '\n' || (byte == '\r' && text.substr(at + 1).starts_with('\n')));
    if ((byte >= 0x20 && byte != 0x7f) || line_end) {
      shown += text[at];
    } else {
      shown += EscapedByte(byte);
    }
  }
  return shown;
}

// The texts of the screens for `today`, from the user file's birthdays; `missing` where the user
// file named is not there.
Status MakeTexts(const ProgramState& state, const PathRules& rules, Date today, ScreenTexts& texts,
                 size_t& birthdays, bool& missing) {
  MatchList matches;
  if (Status s = ScanUserFile(state.bbs.UserFilePath, rules, today, state.LookaheadDays, matches,
                              MappedReader::Way::kMapped, &missing);
      !s.ok()) {
    return s;
  }
  birthdays = matches.size();
  texts = MakeScreenTexts(state.bbs, matches, state.LookaheadDays, BuildPalette(), today);
  return Status();
}

// The screens' texts and their files on this system: all a generation decides before it looks at
// the disk.
Status DecideScreens(const ProgramState& state, const PathRules& rules, Date today,
                     ScreenTexts& texts, size_t& birthdays, bool& missing,
                     std::vector<FileReplacement>& files, std::string& failed) {
  if (Status s = MakeTexts(state, rules, today, texts, birthdays, missing); !s.ok()) return s;
  return DecideTargets(state.settings, rules, texts, files, failed);
}

// The setting of the file that a failed replacement names. Where two settings name one path, the
// targets checked again in order find the one that fails; otherwise it is the first file of that
// path, or none.
std::string SettingThatFailed(const Settings& settings, const std::vector<FileReplacement>& files,
                              const std::vector<KeptFile>& kept, const Status& failure) {
  std::vector<bool> exists;
  size_t index = 0;
  const Status again = CheckReplacement(files, kept, exists, index);
  if (again.ok() || again.path() != failure.path()) {
    index = 0;
    while (index < files.size() && files[index].shown != failure.path()) ++index;
    if (index == files.size()) return "";
  }
  return SettingOfTarget(settings, index);
}

}  // namespace

Status ReadBbsConfiguration(ProgramState& state, const PathRules& rules) {
  return ReadBbsInfo(state.settings.DatFile, rules, state.bbs);
}

Status GenerateScreens(const ProgramState& state, const PathRules& rules,
                       GeneratedScreens& generated) {
  // One date for the whole generation, so that a run across midnight cannot mix two days.
  const Date today = state.today();
  ScreenTexts texts;
  std::vector<FileReplacement> files;
  if (Status s = DecideScreens(state, rules, today, texts, generated.birthdays,
                               generated.user_file_missing, files, generated.failed_setting);
      !s.ok()) {
    return s;
  }
  if (generated.user_file_missing) generated.notes.push_back(MissingUserFileWarning(state));
  const std::vector<KeptFile> kept = BbsOwnFiles(state, rules);
  if (Status s = ReplaceFiles(files, kept, &generated.notes); !s.ok()) {
    generated.failed_setting = SettingThatFailed(state.settings, files, kept, s);
    return s;
  }
  generated.files_written = files.size();
  if (files.empty()) generated.notes.push_back(NothingWritten(state));
  return Status();
}

Status PreviewScreens(const ProgramState& state, const PathRules& rules,
                      PreviewedScreens& previewed) {
  ScreenTexts texts;
  size_t birthdays = 0;
  bool missing = false;
  std::vector<FileReplacement> files;
  if (Status s = DecideScreens(state, rules, state.today(), texts, birthdays, missing, files,
                               previewed.failed_setting);
      !s.ok()) {
    return s;
  }
  std::vector<bool> exists;
  size_t failed = 0;
  if (Status s = CheckReplacement(files, BbsOwnFiles(state, rules), exists, failed); !s.ok()) {
    previewed.failed_setting = SettingOfTarget(state.settings, failed);
    return s;
  }
  previewed.shown.clear();
  previewed.files.clear();
  previewed.notes.clear();
  if (missing) previewed.notes.push_back(MissingUserFileWarning(state));
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].content.data() == texts.colour.data()) {
      previewed.shown += ForTerminal(texts.colour, true) + "\x1b[0m";
    }
    const std::string& target = files[i].target;
    previewed.files.push_back(ForTerminal(std::string("/W would ") +
                                          (exists[i] ? "replace " : "create ") + files[i].shown +
                                          (target == files[i].shown ? "" : " (" + target + ")")));
  }
  if (files.empty()) {
    previewed.files.push_back(
        ForTerminal("/W would write no file: Hello and Bulletin are both off"
                    " in " +
                    state.SettingsPath));
  }
  return Status();
}

Status SaveProgramSettings(const ProgramState& state) {
  return SaveSettings(state.SettingsPath, state.settings,
                      RecordedNames{state.bbs.SysopFirst, state.bbs.SysopLast, state.bbs.BBSName});
}

}  // namespace velomire
