// The about box of the Win32 setup window: the title line with the version, the quoted thanks
// line and the button "Okay!", modal over its owner and centred on the screen. Its layout is the
// dialog template VELOMIRE_ABOUT_BOX in velomire.rc.
#pragma once

#include <windows.h>

#include <string>

namespace velomire {

// Returns when the box has been closed.
void ShowAboutBox(HWND owner, const std::string& version);

}  // namespace velomire
