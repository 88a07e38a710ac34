// The palette bar's layout, computed by the board from the canvas and the palette
// size: along the bottom edge, or down the right side where that leaves the picture
// larger (a landscape screen). Canvas units.
#pragma once
#include "engine/math.h"

namespace tesserae {

struct BottomInfo {
  float width = 0;     // canvas width
  int numGrids = 0;    // pages
  int column = 0;      // buttons a row
  int row = 0;         // rows a page (0 for an empty palette)
  float cellSize = 0;  // button edge
  bool side = false;   // down the right side, its pages scrolling vertically

  // A page's size, which is also the scroll view's.
  Vec2 PageSize() const {
    const float h = cellSize * static_cast<float>(row);
    return {side ? cellSize * static_cast<float>(column) : width, h};
  }
};

}  // namespace tesserae
