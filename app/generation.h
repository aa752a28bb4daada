// The steps the unattended run and the window's "Test" share: reading the BBS configuration,
// the generation that writes the screens, and saving the settings.
#pragma once

#include <string>
#include <vector>

#include "app/program_state.h"
#include "platform/status.h"

namespace velomire {

// What a generation wrote, for the window's report. The colour paths are HelloScreen and
// BulletinScreen with "c" appended, set whatever the switches hold.
struct GeneratedScreens {
  std::string HelloColourPath;
  std::string BulletinColourPath;
  // The files replaced and the birthdays they list, for the record of a scheduled run.
  size_t FilesWritten = 0;
  size_t Birthdays = 0;
  // What the sysop should know of a generation that succeeded (a screen's other hard links keep
  // the old text, a leftover that could not be removed), one line each.
  std::vector<std::string> Notes;
};

// ReadBbsInfo with the path DatFile, into state.bbs.
Status ReadBbsConfiguration(ProgramState& state);

// One generation from the settings and BBS information of `state`, with one date for the whole
// of it: the user file scanned, the screen texts made, the enabled screen files replaced. Either
// every enabled screen file is replaced, or none is.
Status GenerateScreens(const ProgramState& state, GeneratedScreens& generated);

// The colour text of each enabled screen, followed by a colour reset (which the files do not
// get), made as GenerateScreens makes it; no file is written.
Status PreviewScreens(const ProgramState& state, std::string& shown);

// SaveSettings with the current settings and BBS names.
Status SaveProgramSettings(const ProgramState& state);

}  // namespace velomire
