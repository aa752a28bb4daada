// The one entry point of the Qt window library. The program loads the library only when it is
// about to show the setup window, so that the unattended run never needs Qt; on Windows the
// window is the Win32 one, built into the program, and this library is not built.
//
// What crosses the entry: the program's ProgramState (start-up's values, the loaded settings and
// the outcome of loading them, the BBS information) by pointer, and the command line for Qt.
// The library holds its own copy of the core and works on the program's objects directly, so the
// two sides must come from one build (the program looks for the library beside itself first).
// The program links the C++ runtime in and the library uses the shared one: the objects that cross
// have one layout in both, their memory comes from the one C allocator, and no exception crosses.
#pragma once

#include "app/exit_status.h"
#include "app/program_state.h"

// Shows the setup window for `state`, as start-up left it, and runs its event loop until the
// window ends the program. Returns the process's exit status; kExitNoDisplay, after
// kNoDisplayLine, when Qt's platform plugin cannot start.
extern "C" __attribute__((visibility("default"))) int VelomireRunSetupWindow(
    velomire::ProgramState* state, int argc, char** argv);

namespace velomire {

inline constexpr char kSetupWindowEntryName[] = "VelomireRunSetupWindow";

// The one line of a start without a display to show the window on.
inline constexpr char kNoDisplayLine[] =
    "velomire: the setup window needs a display; /W writes the screens without one\n";
using SetupWindowEntry = int (*)(ProgramState*, int, char**);

}  // namespace velomire
