#include "board/number_ink.h"

#include <gtest/gtest.h>

namespace tesserae {
namespace {

// Every grey a tile can show: the ink chosen is the one that reads better, at least
// 4.5 : 1 by the luminance ratio, and its outline is the other ink.
TEST(NumberInk, EveryGreyGetsTheInkOfMostContrastAtLeastFourAndAHalfToOne) {
  for (int v = 0; v < 256; ++v) {
    const float g = static_cast<float>(v) / 255;
    const Color tile{g, g, g, 1};
    const NumberInk::Pair p = NumberInk::For(tile);
    const float chosen = NumberInk::Contrast(p.ink, tile), other = NumberInk::Contrast(p.outline, tile);
    EXPECT_GE(chosen, 4.5f) << "grey " << v;
    EXPECT_GE(chosen, other) << "grey " << v;
    EXPECT_NE(p.ink.r, p.outline.r) << "grey " << v;
  }
}

TEST(NumberInk, ContrastIsTheLuminanceRatio) {
  struct Case {
    Color a, b;
    float ratio;
  };
  for (const Case& c :
       {Case{{0, 0, 0, 1}, {1, 1, 1, 1}, 21}, Case{{1, 1, 1, 1}, {1, 1, 1, 1}, 1},
        // The grey 65 on grey 105 the numbers once had: hard to read.
        Case{{65 / 255.f, 65 / 255.f, 65 / 255.f, 1}, {105 / 255.f, 105 / 255.f, 105 / 255.f, 1}, 1.86f}})
    EXPECT_NEAR(NumberInk::Contrast(c.a, c.b), c.ratio, 0.05f);
  // That tile now gets white, at better than 5 : 1.
  const Color mid{105 / 255.f, 105 / 255.f, 105 / 255.f, 1};
  EXPECT_EQ(NumberInk::For(mid).ink.r, 1);
  EXPECT_GT(NumberInk::Contrast(NumberInk::For(mid).ink, mid), 5);
}

}  // namespace
}  // namespace tesserae
