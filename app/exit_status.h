// The program's exit statuses, one name for each: the unattended run, the window and start-up all
// end with one of these, and the README lists them in this order.
#pragma once

namespace velomire {

// Every enabled screen written; or the window closed.
inline constexpr int kExitSuccess = 0;
// Nothing replaced: every screen is as it was, except when putting a screen back fails too, which
// the line names.
inline constexpr int kExitNotWritten = 1;
// A build without the setup window, started without /W.
inline constexpr int kExitNoWindowBuilt = 2;
// The window library could not be loaded.
inline constexpr int kExitWindowNotLoaded = 3;
// No display to show the window on.
inline constexpr int kExitNoDisplay = 4;
// A command line the program does not understand.
inline constexpr int kExitBadArguments = 5;

}  // namespace velomire
