// The steps the unattended run and the window's "Test" share: reading the BBS configuration,
// the generation pipeline that writes the screens, and saving the settings.
#pragma once

#include "app/program_state.h"
#include "platform/status.h"

namespace velomire {

// ReadBbsInfo with the path DatFile.
Status ReadBbsConfiguration(ProgramState& state);

// ScanUserFile, CollectMatches, WriteScreenHeaders, WriteDayList and CloseScreens, with one date
// for the whole generation. Either every enabled screen file is replaced, or none is.
Status GenerateScreens(ProgramState& state);

// SaveSettings with the current settings and BBS names.
Status SaveProgramSettings(const ProgramState& state);

}  // namespace velomire
