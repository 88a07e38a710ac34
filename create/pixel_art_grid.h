// Pixel art scaled up by a whole factor: every colour change of the picture falls on
// the lines of a grid of `factor` × `factor` cells, so each cell is one flat colour
// and the cell grid is the art's own.
//
// Found from the changes between neighbouring pixels: the steps between the columns
// where a row changes colour, and between the rows where a column does, have a common
// divisor, the cell size; the first change gives the grid's phase. One pass over the
// photo that stops at the first sign of a photo (a divisor of 1), so a real photo
// costs about a row. Fully transparent pixels count as one colour whatever their RGB.
#pragma once
#include <span>

#include "engine/math.h"

namespace tesserae {

struct PixelArtGrid {
  int factor = 0;  // cell side in photo pixels; < 2 means not pixel art
  int phaseX = 0;  // a cell starts at every phaseX + k × factor (0 ≤ phase < factor)
  int phaseY = 0;

  bool found() const { return factor >= 2; }

  // The cells of the art inside a crop of the photo: those more than half inside.
  struct Cells {
    int column = 0, row = 0;  // first cell, counted from the phase (may be −1 at an edge)
    int columns = 0, rows = 0;
  };
  Cells CellsIn(int x0, int y0, int x1, int y1) const;

  // Pixels: width per row, bottom row first.
  static PixelArtGrid Detect(int width, int height, std::span<const Color32> pixels);
};

}  // namespace tesserae
