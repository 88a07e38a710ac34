// The palette bar's layout, computed by the board from the canvas width and the
// palette size. Canvas units.
#pragma once

namespace tesserae {

struct BottomInfo {
  float width = 0;     // canvas width
  int numGrids = 0;    // pages
  int column = 0;      // buttons a row
  int row = 0;         // rows a page (0 for an empty palette)
  float cellSize = 0;  // button edge
};

}  // namespace tesserae
