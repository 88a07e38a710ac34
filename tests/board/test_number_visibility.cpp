// Numbers show where they can be read: by the camera rule, or whenever a tile is 18
// screen pixels wide; long numbers shrink to stay inside their tile.
#include <gtest/gtest.h>

#include "board/number_visibility.h"

namespace tesserae::testing {
namespace {

TEST(NumberVisibilityTest, ByCameraOrByOnScreenTileSize) {
  struct Case {
    const char* what;
    float zoom, cameraSize, tilePixels;
    bool shown;
  };
  const float marked = 2.6f;
  for (Case c : std::vector<Case>{
           {"16 x 16 at the whole-picture zoom: 33-pixel tiles", 0, 0.9f, 33, true},
           {"1024 x 1024 whole: sub-pixel tiles", 0, 58, 0.6f, false},
           {"1024 x 1024 zoomed past the camera rule", 0.5f, 2.0f, 14, true},
           {"1024 x 1024 zoomed, camera still above the mark", 0.9f, 5, 7, false},
           {"exactly 18 pixels", 0, 5, 18, true},
           {"just under 18 pixels", 0, 5, 17.9f, false},
           {"zoom exactly 0.15 under the mark", 0.15f, 1, 10, false},
       }) {
    EXPECT_EQ(NumberVisibility::Show(c.zoom, c.cameraSize, marked, c.tilePixels), c.shown) << c.what;
  }
  // 0.1-unit tiles, 600-pixel screen: the 16 × 16 board's camera of 0.9 makes 33 pixels.
  EXPECT_NEAR(NumberVisibility::TilePixels(0.1f, 0.9f, 600), 33.3f, 0.1f);
  EXPECT_EQ(NumberVisibility::TilePixels(0.1f, 0, 600), 0);
}

TEST(NumberVisibilityTest, LongNumbersShrinkToFitTheirTile) {
  const float tile = 0.1f, base = 0.055f;
  EXPECT_EQ(NumberVisibility::TextHeight(1, tile, base), base);
  for (int digits : {2, 3, 4}) {
    float h = NumberVisibility::TextHeight(digits, tile, base);
    EXPECT_LE(h, base);
    EXPECT_LE(h * NumberVisibility::kDigitAdvance * static_cast<float>(digits), tile) << digits;
  }
  EXPECT_LT(NumberVisibility::TextHeight(3, tile, base), NumberVisibility::TextHeight(2, tile, base));
}

}  // namespace
}  // namespace tesserae::testing
