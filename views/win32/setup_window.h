// The setup window as a native Win32 window: the controls placed from the twips table, texts
// passed to and from them as ANSI bytes, and every event handed to SetupWindowRules. It answers
// the rules' requests with message boxes, the about box and the end of its message loop.
#pragma once

#include "app/program_state.h"

namespace velomire {

// Creates the window, runs the load step, shows the window and runs the message loop until the
// program ends. Returns the exit status the rules asked for (0 when the window was closed).
int RunSetupWindow(ProgramState& state);

}  // namespace velomire
