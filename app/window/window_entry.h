// The one entry point of the window library. The program loads the library only when it is about
// to show the setup window, so that the unattended run never needs Qt.
#pragma once

#include "app/program_state.h"

#if defined(_WIN32)
#if defined(VELOMIRE_WINDOW_BUILDING)
#define VELOMIRE_WINDOW_API __declspec(dllexport)
#else
#define VELOMIRE_WINDOW_API __declspec(dllimport)
#endif
#else
#define VELOMIRE_WINDOW_API __attribute__((visibility("default")))
#endif

// Shows the setup window for `state`, whose settings and palette are loaded, and runs its event
// loop. Returns the process's exit status; kNoDisplayExitStatus, after kNoDisplayLine, when Qt's
// platform plugin cannot start.
extern "C" VELOMIRE_WINDOW_API int VelomireRunSetupWindow(velomire::ProgramState* state, int argc,
                                                          char** argv);

namespace velomire {

inline constexpr char kSetupWindowEntryName[] = "VelomireRunSetupWindow";

// The exit status and the one line of a start without a display to show the window on.
inline constexpr int kNoDisplayExitStatus = 4;
inline constexpr char kNoDisplayLine[] =
    "velomire: the setup window needs a display; /W writes the screens without one\n";
using SetupWindowEntry = int (*)(ProgramState*, int, char**);

}  // namespace velomire
