// The program's exit statuses, one name for each: the unattended run, the window and start-up all
// end with one of these, and the README lists them in this order.
#pragma once

namespace velomire {

inline constexpr int kExitSuccess = 0;     // every enabled screen written; the window closed
inline constexpr int kExitNotWritten = 1;  // nothing replaced: every screen is as it was
inline constexpr int kExitNoWindowBuilt =
    2;  // a build without the setup window, started without /W
inline constexpr int kExitWindowNotLoaded = 3;  // the window library could not be loaded
inline constexpr int kExitNoDisplay = 4;        // no display to show the window on

}  // namespace velomire
