// The paintable pixels of a picture and their palette numbers, read the way the board
// reads them: the edge is the colour image's shorter side, pixels go column by column
// (x outer, y inner, row 0 at the bottom), a transparent or pure white pixel is not
// paintable, and numbers follow the first appearance of each colour. Tile index k is
// entry k of `pixels`, as in the board and its progress digits.
// Used where no board is loaded: a finished picture's time-lapse, its GIF and its
// printable sheet.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/texture.h"

namespace tesserae {

class PictureScan {
 public:
  static bool IsPaintable(Color32 c) { return c.a != 0 && !(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255); }

  // Reads the picture; an empty texture gives an empty scan.
  explicit PictureScan(const Texture& color);
  // The number of tiles a scan of `color` would hold, without holding them.
  static size_t CountTiles(const Texture& color);

  int size = 0;                  // picture edge, pixels
  std::vector<uint32_t> pixels;  // by tile index: y * size + x
  std::vector<int> numbers;      // by tile index: 1-based palette number
  std::vector<Color32> colors;   // entry k - 1 is number k's colour

  int X(size_t tile) const { return static_cast<int>(pixels[tile] % static_cast<uint32_t>(size)); }
  int Y(size_t tile) const { return static_cast<int>(pixels[tile] / static_cast<uint32_t>(size)); }
};

}  // namespace tesserae
