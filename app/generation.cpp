#include "app/generation.h"

#include <vector>

#include "platform/replacement.h"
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

// The enabled screen files on this system, each with the text it is to hold.
Status DecideTargets(const Settings& settings, const PathRules& rules, const ScreenTexts& texts,
                     std::vector<FileReplacement>& files) {
  for (const ScreenFile& screen : ScreenTargets(settings)) {
    FileReplacement& file = files.emplace_back();
    file.shown = screen.path;
    file.content = screen.colour ? texts.colour : texts.plain;
    if (Status resolved = rules.Resolve(screen.path, file.target); !resolved.ok()) return resolved;
  }
  return Status();
}

// The texts of the screens for `today`, from the user file's birthdays.
Status MakeTexts(const ProgramState& state, const PathRules& rules, Date today, ScreenTexts& texts,
                 size_t& birthdays) {
  MatchList matches;
  if (Status s = ScanUserFile(state.bbs.UserFilePath, rules, today, state.LookaheadDays, matches);
      !s.ok()) {
    return s;
  }
  birthdays = matches.size();
  texts = MakeScreenTexts(state.bbs, matches, state.LookaheadDays, BuildPalette(), today);
  return Status();
}

}  // namespace

Status ReadBbsConfiguration(ProgramState& state) {
  return ReadBbsInfo(state.settings.DatFile, state.Paths(), state.bbs);
}

Status GenerateScreens(const ProgramState& state, GeneratedScreens& generated) {
  generated.HelloColourPath = ColourPath(state.settings.HelloScreen);
  generated.BulletinColourPath = ColourPath(state.settings.BulletinScreen);
  // One date for the whole generation, so that a run across midnight cannot mix two days.
  const Date today = state.today();
  const PathRules rules = state.Paths();
  ScreenTexts texts;
  if (Status s = MakeTexts(state, rules, today, texts, generated.Birthdays); !s.ok()) return s;
  std::vector<FileReplacement> files;
  if (Status s = DecideTargets(state.settings, rules, texts, files); !s.ok()) return s;
  if (Status s = ReplaceFiles(files, BbsOwnFiles(state, rules), &generated.Notes); !s.ok())
    return s;
  generated.FilesWritten = files.size();
  return Status();
}

Status PreviewScreens(const ProgramState& state, std::string& shown) {
  ScreenTexts texts;
  size_t birthdays = 0;
  if (Status s = MakeTexts(state, state.Paths(), state.today(), texts, birthdays); !s.ok()) {
    return s;
  }
  shown.clear();
  for (const ScreenFile& screen : ScreenTargets(state.settings)) {
    if (screen.colour) shown += texts.colour + "\x1b[0m";
  }
  return Status();
}

Status SaveProgramSettings(const ProgramState& state) {
  return SaveSettings(state.SettingsPath, state.settings,
                      RecordedNames{state.bbs.SysopFirst, state.bbs.SysopLast, state.bbs.BBSName});
}

}  // namespace velomire
