// The ink a tile's number is drawn in: black or white, whichever contrasts more with
// the tile as shown, outlined thinly in the other. Contrast is the sRGB relative
// luminance ratio (L1 + 0.05) / (L2 + 0.05); between black and white one of them
// always reaches 4.58 : 1, so a number reads on any grey, and the outline keeps its
// edge on tiles near the middle.
#pragma once
#include <cmath>

#include "engine/math.h"

namespace tesserae {

class NumberInk {
 public:
  static constexpr Color kDark{0, 0, 0, 1};
  static constexpr Color kLight{1, 1, 1, 1};
  // No number is drawn smaller than this, em size: zoomed further out they hide.
  static constexpr float kMinCssPixels = 10;
  struct Pair {
    Color ink, outline;
  };

  static float Channel(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
  static float Luminance(Color c) { return 0.2126f * Channel(c.r) + 0.7152f * Channel(c.g) + 0.0722f * Channel(c.b); }
  static float Contrast(Color a, Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
  }
  static Pair For(Color tile) {
    return Contrast(kDark, tile) >= Contrast(kLight, tile) ? Pair{kDark, kLight} : Pair{kLight, kDark};
  }
};

}  // namespace tesserae
