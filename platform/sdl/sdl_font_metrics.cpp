// FontMetrics for the world from the SDL backend's font, so UI layout (preferred
// widths, line heights) measures the text the renderer draws.
//
// Implements:
//   - widths and line heights at any size, from the glyph cache's 64-pixel advances
//   - the fixed advance when no font could be loaded
// Lacks:
//   - kerning (the renderer does not kern either)

#include "platform/sdl/sdl_font_metrics.h"

#include "platform/sdl/sdl_glyph_cache.h"

namespace tesserae {

float SdlFontMetrics::MeasureWidth(std::string_view utf8, float fontSize) {
  return glyphs_.ok() ? glyphs_.MeasureWidth(utf8, fontSize) : FixedAdvanceWidth(utf8, fontSize);
}

float SdlFontMetrics::LineHeight(float fontSize) { return glyphs_.LineHeight(fontSize); }

}  // namespace tesserae
