// The steps the unattended run and the window's "Test" share: reading the BBS configuration,
// the generation that writes the screens, and saving the settings.
#pragma once

#include <string>
#include <vector>

#include "app/program_state.h"
#include "platform/status.h"

namespace velomire {

// What a generation wrote, for the window's report and the record of a scheduled run (the files
// themselves are ScreenTargets of the settings it ran with).
struct GeneratedScreens {
  // The files replaced and the birthdays they list, for the record of a scheduled run.
  size_t files_written = 0;
  size_t birthdays = 0;
  // The user file named on line 20 was not there when it was scanned: the screens list no
  // birthdays.
  bool user_file_missing = false;
  // What the sysop should know of a generation that succeeded (the user file missing, a screen's
  // other hard links keep the old text, a leftover that could not be removed, no screen switched
  // on), one line each.
  std::vector<std::string> notes;
  // The setting whose path failed ("HelloScreen", "BulletinScreen"), or empty when the failure is
  // of no screen: two settings may hold one path, and only this one is to blame.
  std::string failed_setting;
};

// What a preview shows: the enabled screens' colour texts, and the files /W would write.
struct PreviewedScreens {
  // The colour texts, each followed by a colour reset (which the files do not get), with every
  // control byte but the screens' colour sequences and line ends shown as "\xNN".
  std::string shown;
  // One line for each file /W would write: "/W would replace <path>" or "... create ...".
  std::vector<std::string> files;
  // What the sysop should know of the texts shown (the user file missing), one line each.
  std::vector<std::string> notes;
  std::string failed_setting;
};

// Each step takes the rules its paths are resolved by, state.Paths(): a run makes them once for
// all its steps, so that each path is looked up and each folder walked to once.

// ReadBbsInfo with the path DatFile, into state.bbs.
Status ReadBbsConfiguration(ProgramState& state, const PathRules& rules);

// One generation from the settings and BBS information of `state`, with one date for the whole
// of it: the user file scanned, the screen texts made, the enabled screen files replaced. Either
// every enabled screen file is replaced, or none is.
Status GenerateScreens(const ProgramState& state, const PathRules& rules,
                       GeneratedScreens& generated);

// GenerateScreens up to the point where it would write: the texts made, every target resolved
// and checked as the replacement checks it, so that where GenerateScreens would fail this fails
// with the same status. No file is written.
Status PreviewScreens(const ProgramState& state, const PathRules& rules,
                      PreviewedScreens& previewed);

// SaveSettings with the current settings and BBS names.
Status SaveProgramSettings(const ProgramState& state);

}  // namespace velomire
