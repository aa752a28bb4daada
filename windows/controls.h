// The window class and the control and menu identifiers of the Win32 setup window, with the
// object name of each control: the window uses them to build itself, and a test that drives it
// from another process uses them to find its controls.
#pragma once

#include <string_view>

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

// In the order of creation, which is the tab order among those that take the focus.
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

}  // namespace velomire::win32
