#include "app/generation.h"

namespace velomire {

Status ReadBbsConfiguration(ProgramState& state) {
  return ReadBbsInfo(state.settings.DatFile, state.Paths(), state.bbs);
}

Status GenerateScreens(ProgramState& state) {
  // One date for the whole generation, so that a run across midnight cannot mix two days.
  const Date today = state.today();
  const PathRules rules = state.Paths();
  const std::string& user_file = state.bbs.UserFilePath;
  if (Status s = ScanUserFile(user_file, rules, today, state.LookaheadDays, state.matches);
      !s.ok()) {
    return s;
  }
  if (Status s = CollectMatches(user_file, rules, state.matches); !s.ok()) return s;
  if (Status s = WriteScreenHeaders(state.settings, state.bbs, state.matches, state.palette, rules,
                                    today, state.screens);
      !s.ok()) {
    return s;
  }
  WriteDayList(state.matches, state.LookaheadDays, state.palette, today, state.screens);
  return CloseScreens(state.screens);
}

Status SaveProgramSettings(const ProgramState& state) {
  return SaveSettings(state.SettingsPath, state.settings,
                      RecordedNames{state.bbs.SysopFirst, state.bbs.SysopLast, state.bbs.BBSName});
}

}  // namespace velomire
