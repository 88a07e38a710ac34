#include "create/pixel_art_grid.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace tesserae {

namespace {

// Every fully transparent pixel is the same cell colour, whatever its RGB.
uint32_t CellKey(Color32 c) { return c.a == 0 ? 0 : c.Packed(); }

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

PixelArtGrid PixelArtGrid::Detect(int width, int height, std::span<const Color32> pixels) {
  if (width < 2 || height < 2 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return {};
  int stepX = 0, stepY = 0;  // common divisors of the change positions' steps so far
  int firstX = -1, firstY = -1;
  for (int y = 0; y < height; ++y) {
    const Color32* row = pixels.data() + static_cast<size_t>(y) * width;
    const Color32* below = y > 0 ? row - width : nullptr;
    uint32_t left = CellKey(row[0]);
    for (int x = 0; x < width; ++x) {
      const uint32_t here = CellKey(row[x]);
      if (x > 0 && here != left) {
        if (firstX < 0)
          firstX = x;
        else
          stepX = std::gcd(stepX, x - firstX);
      }
      if (below && here != CellKey(below[x])) {
        if (firstY < 0)
          firstY = y;
        else
          stepY = std::gcd(stepY, y - firstY);
      }
      left = here;
    }
    // A row of a photo already settles it.
    const int f = std::gcd(stepX, stepY);
    if (f == 1) return {};
  }
  const int factor = std::gcd(stepX, stepY);
  if (factor < 2) return {};
  return {factor, firstX < 0 ? 0 : firstX % factor, firstY < 0 ? 0 : firstY % factor};
}

PixelArtGrid::Cells PixelArtGrid::CellsIn(int x0, int y0, int x1, int y1) const {
  if (!found()) return {};
  const int f = factor;
  // Cell k spans s = phase + k × f … s + f; it is in when more than half of it is:
  // 2s > 2 × x0 − f and 2s < 2 × x1 − f.
  auto first = [&](int from, int phase) { return FloorDiv(2 * from - f - 2 * phase, 2 * f) + 1; };
  auto end = [&](int to, int phase) { return -FloorDiv(-(2 * to - f - 2 * phase), 2 * f); };
  Cells c;
  c.column = first(x0, phaseX);
  c.row = first(y0, phaseY);
  c.columns = std::max(0, end(x1, phaseX) - c.column);
  c.rows = std::max(0, end(y1, phaseY) - c.row);
  return c;
}

}  // namespace tesserae
