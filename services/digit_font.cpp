/*
 * Draws digits as blocks of scale × scale pixels from a built-in bitmap table. FitScale picks a
 * size, and DrawCentred works out the top-left corner for Draw, which paints through
 * PixelCanvas::FillRect.
 */
#include "services/digit_font.h"

#include <algorithm>

namespace tesserae {

namespace {

// Rows top to bottom, bit 4 the leftmost column.
constexpr uint8_t kGlyphs[10][DigitFont::kGlyphHeight] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
};

}  // namespace

void PixelCanvas::FillRect(int x, int y, int w, int h, Color32 c) {
  int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(width, x + w), y1 = std::min(height, y + h);
  for (int yy = y0; yy < y1; ++yy)
    std::fill(&pixels[static_cast<size_t>(yy) * width + x0], &pixels[static_cast<size_t>(yy) * width + x1], c);
}

int DigitFont::FitScale(std::string_view text, int w, int h) {
  // Scale 1 is returned even if the text does not fit. For "12" in 24 × 20, scale 2 needs 21 × 14
  // and scale 3 is 31 wide, so the result is 2. The fit holds only when drawn with
  // TightGap(scale).
  int s = 1;
  while (Width(text, s + 1, TightGap(s + 1)) <= w && Height(s + 1) <= h) ++s;
  return s;
}

void DigitFont::Draw(PixelCanvas& canvas, std::string_view text, int x, int y, int scale, Color32 color, int gap) {
  if (gap < 0) gap = scale;
  // x advances in the loop header so that a skipped character still takes up a cell, in step with
  // Width.
  for (size_t i = 0; i < text.size(); ++i, x += kGlyphWidth * scale + gap) {
    char ch = text[i];
    if (ch < '0' || ch > '9') continue;
    const uint8_t* g = kGlyphs[ch - '0'];
    // The mask starts at bit 4 for column 0 and reaches bit 0 at column 4.
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int col = 0; col < kGlyphWidth; ++col)
        if (g[row] & (0x10 >> col)) canvas.FillRect(x + col * scale, y + row * scale, scale, scale, color);
  }
}

void DigitFont::DrawCentred(PixelCanvas& canvas, std::string_view text, int cx, int cy, int scale, Color32 color,
                            int gap) {
  // Width and Draw must get the same gap, or the text sits off centre.
  Draw(canvas, text, cx - Width(text, scale, gap) / 2, cy - Height(scale) / 2, scale, color, gap);
}

}  // namespace tesserae
