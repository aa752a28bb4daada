// The window class, the control and menu identifiers and the pixel places of the Win32 setup
// window, with the object name of each control: the window builds itself from them, and a test
// that drives it from another process finds and measures its controls by them.
#pragma once

#include <windows.h>

#include <string_view>

#include "app/setup_layout.h"

namespace velomire::win32 {

inline constexpr char kSetupWindowClass[] = "VelomireSetup";
inline constexpr char kPanelClass[] = "VelomirePanel3D";

// Not IDOK or IDCANCEL, so that the dialog keys of the message loop can never reach a button.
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

enum MenuId : int { kMnuExit = 200, kMnuAbout };

struct NamedControl {
  int id;
  std::string_view name;  // as in the layout table
};

inline constexpr NamedControl kNamedControls[] = {
    {kPanel3D1, "Panel3D1"},
    {kLabel2, "Label2"},
    {kLabel1Row1, "Label1(1)"},
    {kLabel1Row2, "Label1(2)"},
    {kTxtDatFile, "txtdatfile"},
    {kTxtHelloScreen, "txthelloscreen"},
    {kTxtBltScreen, "txtbltscreen"},
    {kChkHello, "chkhello"},
    {kChkBlt, "chkblt"},
    {kOkButton, "Command3D1(0)"},
    {kCancelButton, "Command3D1(1)"},
    {kTestButton, "Command3D1(2)"},
};

inline RECT PixelRect(const TwipRect& twips) {
  const int left = TwipsToPixels(twips.left);
  const int top = TwipsToPixels(twips.top);
  return RECT{left, top, left + TwipsToPixels(twips.width), top + TwipsToPixels(twips.height)};
}

// The place of the control named `name` in pixels, in its parent's client area.
inline RECT PixelRectOf(std::string_view name) { return PixelRect(TwipPlaceOf(name)); }

}  // namespace velomire::win32
