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
  const std::string& user_file = state.bbs.UserFilePath;
  MatchList matches;
  if (Status s = ScanUserFile(user_file, rules, today, state.LookaheadDays, matches); !s.ok()) {
    return s;
  }
  const ScreenTexts texts =
      MakeScreenTexts(state.bbs, matches, state.LookaheadDays, BuildPalette(), today);
  std::vector<FileReplacement> files;
  if (Status s = DecideTargets(state.settings, rules, texts, files); !s.ok()) return s;
  return ReplaceFiles(files, BbsOwnFiles(state, rules), &generated.Notes);
}

Status SaveProgramSettings(const ProgramState& state) {
  return SaveSettings(state.SettingsPath, state.settings,
                      RecordedNames{state.bbs.SysopFirst, state.bbs.SysopLast, state.bbs.BBSName});
}

}  // namespace velomire
