// The cells of a unit grid that a segment passes through, in order from its start: a
// supercover line, so a segment through a cell's corner takes both cells beside the
// corner, and no cell it touches is skipped. Cell (i, j) covers [i, i + 1) × [j, j + 1).
// Cost: one step a cell crossed.
#pragma once
#include <utility>
#include <vector>

#include "engine/math.h"

namespace tesserae {

class GridLine {
 public:
  // Appends to `out` every cell from a's to b's, both included; at most maxCells
  // (a runaway segment stops there).
  static void Supercover(Vec2 a, Vec2 b, std::vector<std::pair<int, int>>& out, size_t maxCells = 1 << 16);
};

}  // namespace tesserae
