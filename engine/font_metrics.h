// Text measuring, supplied by the backend (a real font in a window). Without one,
// text uses a fixed advance of 0.55 × the font size a character, which keeps layout
// maths deterministic in tests.
#pragma once
#include <string_view>

namespace tesserae {

class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  // Width in the same units as fontSize of a single line of UTF-8 text.
  virtual float MeasureWidth(std::string_view utf8, float fontSize) = 0;
  virtual float LineHeight(float fontSize) { return fontSize * 1.2f; }
};

// Counts code points, not bytes.
float FixedAdvanceWidth(std::string_view utf8, float fontSize);

}  // namespace tesserae
