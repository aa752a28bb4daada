// The design table of the setup window in pixels: at 96 DPI every place is the one it has always
// had, and at other scales the rounding is to the nearest pixel.
#include "app/setup_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace velomire {
namespace {

TEST(SetupLayoutTest, At96DpiEveryPlaceIsFifteenTwipsToThePixelRoundedAsBefore) {
  const auto before = [](int twips) { return (twips + 7) / 15; };
  std::vector<TwipRect> rects = {kClientArea};
  for (const ControlDesign& control : kControls) rects.push_back(control.twips);
  for (const TwipRect& r : rects) {
    for (const int twips : {r.left, r.top, r.width, r.height}) {
      EXPECT_EQ(TwipsToPixels(twips, 96), before(twips)) << twips;
    }
  }
}

TEST(SetupLayoutTest, TwipsAndPointsBecomePixelsAtTheDisplaysScale) {
  struct Case {
    int twips;
    int dpi;
    int pixels;
  };
  for (const Case& c :
       {Case{6930, 96, 462}, Case{6930, 120, 578}, Case{6930, 144, 693}, Case{645, 144, 65},
        Case{2475, 144, 248}, Case{255, 144, 26}, Case{285, 120, 24}, Case{2835, 192, 378}}) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " at " << c.dpi;
  }
  EXPECT_EQ(PointsToPixels(kControlFont.points, 96), 11);
  EXPECT_EQ(PointsToPixels(kControlFont.points, 144), 17);
  EXPECT_EQ(PointsToPixels(kHeadingFont.points, 96), 13);
}

}  // namespace
}  // namespace velomire
