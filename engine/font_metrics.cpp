/*
 * Estimates text width without a font; UTF-8 continuation bytes (10xxxxxx) add no width.
 */
#include "engine/font_metrics.h"

namespace tesserae {

float FixedAdvanceWidth(std::string_view utf8, float fontSize) {
  int codePoints = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++codePoints;
  return codePoints * fontSize * 0.55f;
}

}  // namespace tesserae
