// FontMetrics for the world from the SDL backend's font, so UI layout (preferred
// widths, line heights) measures the text the renderer draws.
//
// Implements:
//   - widths and line heights at any size, from the glyph cache's 64-pixel advances
//   - the fixed advance when no font could be loaded
// Lacks:
//   - kerning (the renderer does not kern either)
#pragma once
#include "engine/font_metrics.h"

namespace tesserae {

class SdlGlyphCache;

class SdlFontMetrics : public FontMetrics {
 public:
  explicit SdlFontMetrics(SdlGlyphCache& glyphs) : glyphs_(glyphs) {}
  float MeasureWidth(std::string_view utf8, float fontSize) override;
  float LineHeight(float fontSize) override;

 private:
  SdlGlyphCache& glyphs_;
};

}  // namespace tesserae
