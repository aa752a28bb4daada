#include "app/generation.h"

#include "screens/birthdays.h"
#include "screens/screen_writer.h"

namespace velomire {

Status ReadBbsConfiguration(ProgramState& state) {
  return ReadBbsInfo(state.settings.DatFile, state.Paths(), state.bbs);
}

Status GenerateScreens(const ProgramState& state, GeneratedScreens& generated) {
  // One date for the whole generation, so that a run across midnight cannot mix two days.
  const Date today = state.today();
  const PathRules rules = state.Paths();
  const std::string& user_file = state.bbs.UserFilePath;
  MatchList matches;
  if (Status s = ScanUserFile(user_file, rules, today, state.LookaheadDays, matches); !s.ok()) {
    return s;
  }
  const AnsiPalette palette = BuildPalette();
  ScreenSet screens;
  if (Status s =
          WriteScreenHeaders(state.settings, state.bbs, matches, palette, rules, today, screens);
      !s.ok()) {
    return s;
  }
  generated.HelloColourPath = screens.HelloColourPath;
  generated.BulletinColourPath = screens.BulletinColourPath;
  WriteDayList(matches, state.LookaheadDays, palette, today, screens);
  return CloseScreens(screens);
}

Status SaveProgramSettings(const ProgramState& state) {
  return SaveSettings(state.SettingsPath, state.settings,
                      RecordedNames{state.bbs.SysopFirst, state.bbs.SysopLast, state.bbs.BBSName});
}

}  // namespace velomire
