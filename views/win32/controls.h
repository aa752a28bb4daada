// The window class, the control and menu identifiers of the Win32 setup window and the pixel
// places of its controls at a display's resolution: the window builds itself from them, and a
// test that drives it from another process finds and measures its controls by them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "app/setup_layout.h"

namespace velomire::win32 {

inline constexpr char kSetupWindowClass[] = "VelomireSetup";
inline constexpr char kPanelClass[] = "VelomirePanel3D";

// One identifier for each control of the design table, in its order. Not IDOK or IDCANCEL, so
// that the dialog keys of the message loop can never reach a button.
enum ControlId : int {
  kPanel3D1 = 100,
  kLabel2,
  kLabel1Row1,
  kLabel1Row2,
  kTxtDatFile,
  kTxtHelloScreen,
  kTxtBltScreen,
  kChkHello,
  kChkBlt,
  kOkButton,
  kCancelButton,
  kTestButton,
};
static_assert(kTxtDatFile - kPanel3D1 == kFirstField && kChkHello - kPanel3D1 == kFirstBox &&
              kOkButton - kPanel3D1 == kFirstButton &&
              kTestButton - kPanel3D1 + 1 == std::size(kControls));

enum MenuId : int { kMnuExit = 200, kMnuAbout };

inline constexpr int IdOf(const ControlDesign& control) {
  return kPanel3D1 + static_cast<int>(&control - kControls);
}

inline constexpr const ControlDesign& DesignOf(int id) { return kControls[id - kPanel3D1]; }

inline RECT PixelRect(const TwipRect& twips, int dpi) {
  const int left = TwipsToPixels(twips.left, dpi);
  const int top = TwipsToPixels(twips.top, dpi);
  return RECT{left, top, left + TwipsToPixels(twips.width, dpi),
              top + TwipsToPixels(twips.height, dpi)};
}

// The place of the control `id` in pixels at `dpi`, in its parent's client area.
inline RECT PixelRectOf(int id, int dpi) { return PixelRect(DesignOf(id).twips, dpi); }

}  // namespace velomire::win32
