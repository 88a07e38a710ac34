// Digits drawn into pixels without a font file, for pictures the game renders itself
// (the printable sheet): a 5 × 7 cell a digit, enlarged by whole pixels so it prints
// crisp at any size. Only '0'-'9' are drawn; other characters leave a gap.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace tesserae {

// RGBA pixels with row 0 at the TOP, as a page is laid out.
struct PixelCanvas {
  int width = 0, height = 0;
  std::vector<Color32> pixels;
  PixelCanvas(int w, int h, Color32 fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  Color32 At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Clipped to the canvas.
  void FillRect(int x, int y, int w, int h, Color32 c);
};

class DigitFont {
 public:
  static constexpr int kGlyphWidth = 5;
  static constexpr int kGlyphHeight = 7;

  // Width and height of `text` at `scale`, in pixels, with `gap` pixels between
  // digits (-1: one glyph column, `scale` pixels).
  static int Width(std::string_view text, int scale, int gap = -1) {
    if (gap < 0) gap = scale;
    int n = static_cast<int>(text.size());
    return n == 0 ? 0 : n * kGlyphWidth * scale + (n - 1) * gap;
  }
  static int Height(int scale) { return kGlyphHeight * scale; }
  // The largest whole scale at which `text` fits in w × h (at least 1).
  // Tight: half a column between digits.
  static int FitScale(std::string_view text, int w, int h);
  static int TightGap(int scale) { return std::max(1, scale / 2); }
  // Draws `text` with its top-left corner at (x, y).
  static void Draw(PixelCanvas& canvas, std::string_view text, int x, int y, int scale, Color32 color, int gap = -1);
  // Draws `text` centred on (cx, cy).
  static void DrawCentred(PixelCanvas& canvas, std::string_view text, int cx, int cy, int scale, Color32 color,
                          int gap = -1);
};

}  // namespace tesserae
