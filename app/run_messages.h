// The lines that tell the sysop what went wrong and what to do: why a run failed, with where the
// path came from and, for a DOS path, where on this system it was looked for and which folder the
// account's own DOSEMU or DOSBox gives that drive; and the warnings for mistakes that a run
// would otherwise pass in silence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/program_state.h"
#include "platform/status.h"

namespace velomire {

// "path: reason (where the path came from; where it was looked for; a proposal)", one line.
// `setting` names the setting the path came from ("BulletinScreen") when the caller knows it,
// since two settings may hold one path. A screen whose folder does not exist is said so.
std::string FailureLine(const ProgramState& state, const Status& status,
                        std::string_view setting = {});

// Fails, with the name as given, when the settings file named with "--settings" does not exist:
// a run on its defaults would write some other board's screens.
Status NamedSettingsFileThere(const ProgramState& state);

// Why `path` cannot reach its file through the drive map, with a proposal, or "" when the drive
// map is not the reason.
std::string DriveMapReason(const ProgramState& state, std::string_view path);

// The words beside "/W" that the run ignores, and the settings file it used; "" when there are
// none.
std::string IgnoredWordsWarning(const ProgramState& state);

// One line each, after the BBS configuration has been read: the words of the command line the
// run ignores, the settings file's warnings, a BBS configuration shorter than 20 lines or without
// a user file on line 20. (A user file that does not exist is the generation's to tell, since it
// looked: MissingUserFileWarning.)
std::vector<std::string> RunWarnings(const ProgramState& state);

// The line for a user file, named on line 20, that the generation did not find.
std::string MissingUserFileWarning(const ProgramState& state);

}  // namespace velomire
