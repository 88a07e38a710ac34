// Colour-vision simulation, confusable colours and the per-number patterns.
#include <gtest/gtest.h>

#include <bit>

#include "services/color_metrics.h"
#include "services/color_vision.h"
#include "services/tile_patterns.h"

namespace tesserae::testing {
namespace {

// Name and FromName have to be inverses over every entry of kModes. A name that matches no mode
// gives an empty optional, not a fallback mode.
TEST(ColorVisionTest, NamesRoundTripAndUnknownNamesAreRefused) {
  for (ColorVisionMode mode : ColorVision::kModes) EXPECT_EQ(ColorVision::FromName(ColorVision::Name(mode)), mode);
  EXPECT_FALSE(ColorVision::FromName("protan").has_value());
  EXPECT_FALSE(ColorVision::FromName("").has_value());
}

TEST(ColorVisionTest, GreysStayGreyAndNormalVisionIsUnchanged) {
  // The alpha of 0.25 is neither 0 nor 1, so a simulation that reset it instead of passing it
  // through would fail the last check.
  const Color orange{1.0f, 0.5f, 0.1f, 0.25f};
  EXPECT_EQ(ColorVision::Simulate(orange, ColorVisionMode::Normal), orange);
  for (ColorVisionMode mode : ColorVision::kModes)
    for (float v : {0.0f, 0.5f, 1.0f}) {
      // A grey may drift by less than 1.5 in Lab distance, on a scale where black to white is 100.
      Color out = ColorVision::Simulate({v, v, v}, mode);
      EXPECT_LT(ColorMetrics::DeltaE(out, {v, v, v}), 1.5f) << ColorVision::Name(mode) << " " << v;
    }
  Color mono = ColorVision::Simulate(orange, ColorVisionMode::Monochrome);
  EXPECT_EQ(mono.r, mono.g);
  EXPECT_EQ(mono.g, mono.b);
  EXPECT_EQ(mono.a, orange.a);
}

// A red and a green of the same lightness: told apart with normal vision and under
// tritan, mistaken for one another under protan, deutan and monochrome.
TEST(ColorVisionTest, RedGreenPairIsConfusableOnlyWhereRedAndGreenCollapse) {
  const std::vector<Color> palette{{0.70f, 0.45f, 0.20f}, {0.45f, 0.55f, 0.20f}, {0.15f, 0.20f, 0.85f}};
  struct Case {
    ColorVisionMode mode;
    // Pairs of palette indices, the lower first.
    std::vector<std::pair<int, int>> pairs;
  };
  const Case cases[] = {{ColorVisionMode::Normal, {}},
                        {ColorVisionMode::Protan, {{0, 1}}},
                        {ColorVisionMode::Deutan, {{0, 1}}},
                        {ColorVisionMode::Tritan, {}},
                        {ColorVisionMode::Monochrome, {{0, 1}}}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColorVision::ConfusablePairs(palette, c.mode), c.pairs) << ColorVision::Name(c.mode);
    std::vector<bool> marked = ColorVision::Confusable(palette, c.mode);
    // Confusable gives a flag for each palette entry, so entry 0 is marked exactly where a pair is
    // expected. The blue, entry 2, is in no pair under any mode.
    EXPECT_EQ(marked[0], !c.pairs.empty());
    EXPECT_FALSE(marked[2]);
  }
}

TEST(TilePatternsTest, FortyEightPatternsEachFarFromEveryOther) {
  for (int a = 1; a <= TilePatterns::kCount; ++a) {
    uint64_t mask = TilePatterns::Mask(a);
    EXPECT_GE(std::popcount(mask), 4) << a;  // something to see, and room around it
    EXPECT_LE(std::popcount(mask), 48) << a;
    // XOR leaves a bit set wherever two masks differ, so its popcount is the number of differing
    // cells. Starting at a + 1 compares each pair once and never a pattern with itself.
    for (int b = a + 1; b <= TilePatterns::kCount; ++b)
      EXPECT_GE(std::popcount(mask ^ TilePatterns::Mask(b)), TilePatterns::kMinDistance) << a << " vs " << b;
  }
  // Numbers past kCount wrap round to the first pattern, so the minimum distance holds only within
  // one run of kCount numbers.
  EXPECT_EQ(TilePatterns::Mask(1), TilePatterns::Mask(1 + TilePatterns::kCount));
}

}  // namespace
}  // namespace tesserae::testing
