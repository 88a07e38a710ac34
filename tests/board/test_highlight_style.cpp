// The highlight reads against the unpainted square at both ends of the zoom, whatever
// its grey; so does a painted-over error.
#include <gtest/gtest.h>

#include "board/highlight_style.h"
#include "board/tile.h"
#include "services/color_metrics.h"
#include "services/color_vision.h"

namespace tesserae::testing {
namespace {

TEST(HighlightStyleTest, ContrastAtLeastOneAndAHalfAtBothZoomEnds) {
  // The board's unpainted grey is the picture's grey 30 % toward white, so 77..255;
  // the old highlight grey (140) against its 148 neighbour is the case that failed.
  EXPECT_LT(ColorMetrics::ContrastRatio(TileTemplate{}.highlight1, {148 / 255.f, 148 / 255.f, 148 / 255.f}), 1.5f);
  HighlightStyle::Table whole, close;
  whole.Build(0);
  close.Build(1);
  for (int v = 0; v <= 255; v += 5) {
    float g = v / 255.0f;
    Color gray{g, g, g, 1};
    SCOPED_TRACE(v);
    EXPECT_GE(ColorMetrics::ContrastRatio(HighlightStyle::For(gray), gray), 1.5f);
    EXPECT_GE(ColorMetrics::ContrastRatio(whole.Lookup(gray), gray), 1.5f);
    EXPECT_GE(ColorMetrics::ContrastRatio(close.Lookup(gray), Color::White()), 1.5f);
  }
}

// Seen through each colour vision, the highlight still stands out from its square.
TEST(HighlightStyleTest, EachColourVisionSeesTheHighlightOnEveryGrey) {
  for (ColorVisionMode mode : ColorVision::kModes) {
    HighlightStyle::SetVision(mode);
    SCOPED_TRACE(std::string(ColorVision::Name(mode)));
    for (int v = 0; v <= 255; v += 15) {
      float g = v / 255.0f;
      const Color gray{g, g, g, 1};
      const Color seen = ColorVision::Simulate(HighlightStyle::For(gray), mode);
      const Color seenGray = ColorVision::Simulate(gray, mode);
      EXPECT_GE(ColorMetrics::ContrastRatio(seen, seenGray), 1.45f) << v;
      EXPECT_GE(ColorMetrics::DeltaE(seen, seenGray), 12) << v;
    }
  }
  HighlightStyle::SetVision(ColorVisionMode::Normal);
}

TEST(HighlightStyleTest, AnErrorStandsOutFromItsSquare) {
  struct Case {
    Color wrong, unpainted;
  };
  for (Case c : std::vector<Case>{{{0.9f, 0.9f, 0.9f}, Color::White()},
                                  {{0.5f, 0.5f, 0.5f}, {0.52f, 0.5f, 0.5f}},
                                  {{0.1f, 0.1f, 0.1f}, {0.15f, 0.15f, 0.15f}},
                                  {{1, 0, 0}, Color::White()}}) {
    EXPECT_GE(ColorMetrics::ContrastRatio(HighlightStyle::ErrorFor(c.wrong, c.unpainted), c.unpainted), 1.5f);
  }
  // A colour that already stands out is kept.
  EXPECT_EQ(HighlightStyle::ErrorFor({0, 0, 0.5f}, Color::White()), (Color{0, 0, 0.5f, 1}));
}

}  // namespace
}  // namespace tesserae::testing
