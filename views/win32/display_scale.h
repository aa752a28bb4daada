// The display's scale as the setup window meets it: the pixels to the inch of the display a
// window is on, and the frame around a client area at that scale. Systems before Windows 10
// (1607) know one scale, the system's, and answer with it.
#pragma once

#include <windows.h>

namespace velomire::win32 {

// The pixels to the inch of the display `window` is on, as the window sees it.
int WindowDpi(HWND window);

// Grows the client rectangle `frame` by the frame and the menu bar of a window of `style` at
// `dpi`.
void AdjustFrameForDpi(RECT& frame, DWORD style, int dpi);

}  // namespace velomire::win32
