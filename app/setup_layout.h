// The design of the setup window, the one both views build from: every control with its object
// name, kind, place in twips and text; the heading, the colours, the fonts and the menus; and the
// conversion of twips to pixels at a display's resolution. Neither view writes any of it again.
#pragma once

#include <cmath>
#include <string_view>

namespace velomire {

// Twips are 1/1440 inch whatever the display; 96 pixels to the inch is the 100 % scale.
inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kDefaultDpi = 96;

struct TwipRect {
  int left;
  int top;
  int width;
  int height;
};

enum class ControlKind { kPanel, kLabel, kField, kBox, kButton };

struct ControlDesign {
  std::string_view name;
  ControlKind kind;
  TwipRect twips;
  // The label's or button's text; the panel's heading.
  std::string_view text;
};

// In the order the controls are made, which is the tab order of those that take the focus. The
// panel and the buttons sit in the window's client area; the labels, fields and check boxes in
// the panel.
inline constexpr ControlDesign kControls[] = {
    {"Panel3D1", ControlKind::kPanel, {120, 180, 6675, 2295}, "Velomire Setup"},
    {"Label2", ControlKind::kLabel, {240, 420, 2835, 255}, "Path\\Filename to Tarquel.DAT:"},
    {"Label1(1)", ControlKind::kLabel, {240, 840, 2835, 255}, "Path\\Filename of HELLO screen:"},
    {"Label1(2)", ControlKind::kLabel, {240, 1260, 2835, 255}, "Path\\Filename of Bulletin:"},
    {"txtdatfile", ControlKind::kField, {3600, 360, 2895, 285}, ""},
    {"txthelloscreen", ControlKind::kField, {3600, 780, 2895, 285}, ""},
    {"txtbltscreen", ControlKind::kField, {3600, 1200, 2895, 285}, ""},
    {"chkhello", ControlKind::kBox, {3240, 780, 255, 315}, ""},
    {"chkblt", ControlKind::kBox, {3240, 1200, 255, 315}, ""},
    {"Command3D1(0)", ControlKind::kButton, {1500, 2640, 1215, 375}, "OK"},
    {"Command3D1(1)", ControlKind::kButton, {2880, 2640, 1215, 375}, "Cancel"},
    {"Command3D1(2)", ControlKind::kButton, {4260, 2640, 1215, 375}, "Test"},
};

// The index in kControls of the first label, field, box and button: Field, Box and Button count
// on from them, and the labels name the fields in the same order.
inline constexpr int kFirstLabel = 1;
inline constexpr int kFirstField = 4;
inline constexpr int kFirstBox = 7;
inline constexpr int kFirstButton = 9;
static_assert(kControls[kFirstLabel].kind == ControlKind::kLabel &&
              kControls[kFirstField - 1].kind == ControlKind::kLabel &&
              kControls[kFirstField].kind == ControlKind::kField &&
              kControls[kFirstBox - 1].kind == ControlKind::kField &&
              kControls[kFirstBox].kind == ControlKind::kBox &&
              kControls[kFirstButton - 1].kind == ControlKind::kBox &&
              kControls[kFirstButton].kind == ControlKind::kButton);

// The client area: its top-left corner on the screen, and its size.
inline constexpr TwipRect kClientArea = {645, 2475, 6930, 3180};
// The band above the panel's first row, where its heading stands.
inline constexpr int kHeadingBandTwips = 360;

struct Colour {
  int red;
  int green;
  int blue;
};

inline constexpr Colour kClientFill = {0, 0, 64};
// The button face of the classic 3-D palette, which the layout was drawn for: the panel and its
// labels and boxes share it, so the labels' fills show no bands whatever the system's colours.
inline constexpr Colour kButtonFace = {192, 192, 192};

struct FontDesign {
  std::string_view face;
  double points;
  bool bold;
  bool italic;
};

// The labels, fields and buttons; and the panel's heading.
inline constexpr FontDesign kControlFont = {"MS Sans Serif", 8.25, false, false};
inline constexpr FontDesign kHeadingFont = {"Times New Roman", 9.75, true, true};

struct MenuDesign {
  std::string_view name;
  std::string_view text;  // "&" before the access key
};

inline constexpr MenuDesign kFileMenu = {"mnufile", "&File"};
inline constexpr MenuDesign kExitItem = {"mnuexit", "E&xit"};
inline constexpr MenuDesign kHelpMenu = {"mnuhelp", "&Help"};
inline constexpr MenuDesign kAboutItem = {"mnuabout", "&About"};

// `twips` in pixels at `dpi` pixels to the inch, rounded to the nearest.
constexpr int TwipsToPixels(int twips, int dpi = kDefaultDpi) {
  return (twips * dpi + kTwipsPerInch / 2) / kTwipsPerInch;
}

// Points (1/72 inch) in pixels at `dpi`, rounded to the nearest: the height of a font's em.
inline int PointsToPixels(double points, int dpi = kDefaultDpi) {
  return static_cast<int>(std::lround(points * dpi / 72));
}

}  // namespace velomire
