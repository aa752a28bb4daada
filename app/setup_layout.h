// Where every control of the setup window sits, in twips as the window was designed, and the one
// conversion to pixels. Both views of the window place each control by its object name from this
// table.
#pragma once

#include <string_view>

namespace velomire {

inline constexpr int kTwipsPerPixel = 15;

struct TwipRect {
  int left;
  int top;
  int width;
  int height;
};

struct ControlPlace {
  std::string_view name;
  TwipRect twips;
};

// The panel and the buttons sit in the window's client area; the labels, fields and check boxes
// in the panel.
inline constexpr ControlPlace kControlPlaces[] = {
    {"Panel3D1", {120, 180, 6675, 2295}},       {"Label2", {240, 420, 2835, 255}},
    {"txtdatfile", {3600, 360, 2895, 285}},     {"Label1(1)", {240, 840, 2835, 255}},
    {"chkhello", {3240, 780, 255, 315}},        {"txthelloscreen", {3600, 780, 2895, 285}},
    {"Label1(2)", {240, 1260, 2835, 255}},      {"chkblt", {3240, 1200, 255, 315}},
    {"txtbltscreen", {3600, 1200, 2895, 285}},  {"Command3D1(0)", {1500, 2640, 1215, 375}},
    {"Command3D1(1)", {2880, 2640, 1215, 375}}, {"Command3D1(2)", {4260, 2640, 1215, 375}},
};

// The client area: its top-left corner on the screen, and its size.
inline constexpr TwipRect kClientArea = {645, 2475, 6930, 3180};

constexpr int TwipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

// The place of the control named `name` in twips; an empty rectangle for a name the table lacks.
constexpr TwipRect TwipPlaceOf(std::string_view name) {
  for (const ControlPlace& place : kControlPlaces) {
    if (place.name == name) return place.twips;
  }
  return TwipRect{0, 0, 0, 0};
}

}  // namespace velomire
