// Contrast ratio and CIELAB distance against known values, and the same-page rule.
#include <gtest/gtest.h>

#include "services/color_metrics.h"

namespace tesserae::testing {
namespace {

TEST(ColorMetricsTest, KnownContrastRatiosAndLabValues) {
  EXPECT_NEAR(ColorMetrics::ContrastRatio(Color::Black(), Color::White()), 21.0f, 0.01f);
  EXPECT_NEAR(ColorMetrics::ContrastRatio(Color::White(), Color::White()), 1.0f, 1e-6f);
  // #777777 on white is the classic 4.48.
  float g = 0x77 / 255.0f;
  EXPECT_NEAR(ColorMetrics::ContrastRatio({g, g, g}, Color::White()), 4.48f, 0.01f);
  Lab red = ColorMetrics::ToLab({1, 0, 0});
  EXPECT_NEAR(red.L, 53.24f, 0.05f);
  EXPECT_NEAR(red.a, 80.09f, 0.1f);
  EXPECT_NEAR(red.b, 67.20f, 0.1f);
  Lab white = ColorMetrics::ToLab(Color::White());
  EXPECT_NEAR(white.L, 100, 0.01f);
  EXPECT_NEAR(white.a, 0, 0.05f);
  EXPECT_NEAR(white.b, 0, 0.05f);
  EXPECT_NEAR(ColorMetrics::DeltaE(Color::Black(), Color::White()), 100, 0.05f);
}

TEST(ColorMetricsTest, OnlyNearColoursOfTheSamePageAreMarked) {
  const std::vector<Color> colors{
      {0.80f, 0.20f, 0.20f},  // page 0: two reds barely apart
      {0.82f, 0.22f, 0.21f}, {0.20f, 0.60f, 0.20f},
      {0.20f, 0.60f, 0.20f},  // page 1 starts here: the same green, but alone on its page
      {0.10f, 0.10f, 0.90f}, {0.95f, 0.90f, 0.10f},
  };
  std::vector<bool> similar = ColorMetrics::SimilarOnPage(colors, 3);
  EXPECT_EQ(similar, (std::vector<bool>{true, true, false, false, false, false}));
  EXPECT_EQ(ColorMetrics::SimilarOnPage(colors, 6)[3], true);
}

}  // namespace
}  // namespace tesserae::testing
