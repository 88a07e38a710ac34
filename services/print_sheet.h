// A picture's numbered grid as a PNG to print and paint on paper: thin lines (a darker
// one every ten tiles, to help count), each paintable tile's number, and beneath it a
// key with every number's colour swatch once.
//
// Size: the grid is laid out for a 600 dpi print of an A4 page's width less margins
// (4608 pixels, 195 mm), so a 128 × 128 picture gets 36-pixel tiles (1.5 mm) whose
// numbers, three digits included, are 14 pixels (0.6 mm) tall; smaller pictures get
// bigger tiles, up to 100 pixels. Beyond 128 tiles a side the tiles stay at 36 pixels and the sheet outgrows the page,
// up to 8192 pixels a side, past which the tiles shrink (the numbers stop being
// legible there, and the sheet says so in the log).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math.h"

namespace tesserae {

class Texture;

class PrintSheet {
 public:
  static constexpr int kPageWidthPx = 4608;
  static constexpr int kMaxTilePx = 100;
  static constexpr int kLegibleTilePx = 36;
  static constexpr int kMaxSidePx = 8192;

  struct Cell {
    int x = 0, y = 0;  // the picture's pixel, row 0 at the bottom
    int number = 0;
  };
  struct KeyEntry {
    int number = 0;
    Color32 color;
    int x = 0, y = 0, size = 0;  // the swatch on the sheet, pixels from the top-left
  };
  struct Layout {
    int width = 0, height = 0;  // the sheet, pixels
    int tilePx = 0;
    int gridX = 0, gridY = 0;  // the grid's top-left corner on the sheet
    int pictureSize = 0;
    std::vector<Cell> cells;  // one a paintable tile, in tile order
    std::vector<KeyEntry> key;
    // The sheet pixel rectangle of picture pixel (x, y).
    int CellLeft(int x) const { return gridX + x * tilePx; }
    int CellTop(int y) const { return gridY + (pictureSize - 1 - y) * tilePx; }
  };

  static Layout LayOut(const Texture& color);
  // The sheet (row 0 at the bottom, like every texture); null for an empty picture.
  static std::shared_ptr<Texture> Render(const Texture& color);
  static std::shared_ptr<Texture> Render(const Layout& layout);
  // The digit scale of a number in a tile of `tilePx`.
  static int NumberScale(int number, int tilePx);
};

}  // namespace tesserae
