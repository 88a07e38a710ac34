// Colour measures for choosing colours a player can tell apart: the contrast ratio of
// two colours (relative luminance, as accessibility guidelines define it: 1 for the
// same luminance, 21 for black on white) and CIELAB distance (CIE76 ΔE*ab under D65,
// about 2.3 for a just-noticeable difference).
#pragma once
#include <span>
#include <vector>

#include "engine/math.h"

namespace tesserae {

struct Lab {
  float L = 0, a = 0, b = 0;
};

class ColorMetrics {
 public:
  // Two swatches of one palette page closer than this look alike on a small button.
  static constexpr float kSimilarDeltaE = 10.0f;

  static float RelativeLuminance(Color c);
  static float ContrastRatio(Color a, Color b);
  static Lab ToLab(Color c);
  static float DeltaE(Color a, Color b);
  // For each colour, whether another colour of its page (pages of `perPage` entries,
  // in order) lies closer than kSimilarDeltaE.
  static std::vector<bool> SimilarOnPage(std::span<const Color> colors, int perPage);
};

}  // namespace tesserae
