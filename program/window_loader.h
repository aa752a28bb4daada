// How the program reaches its setup window: the window library is loaded only here, just before
// the window is shown. Linked into the program itself, never into the window library.
#pragma once

#include "app/program_state.h"

namespace velomire {

// Loads the window library (beside the executable, else in ../lib/velomire) and runs the
// window. The library, the folders on its way from "/" and the program's own folder (where Qt
// reads qt.conf and looks for plugins) must be ones no account but root and the running user can
// change; the library is loaded by the descriptor that was checked. When there is no display to
// show it on, or the library cannot be loaded, prints one line saying why (and what to install)
// and returns a non-zero status.
int RunSetupWindow(ProgramState& state, int argc, char** argv);

}  // namespace velomire
