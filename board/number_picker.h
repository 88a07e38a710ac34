// The number picker: a toggle beside the fill button. While it is on, the next tap on a
// tile selects that tile's number (the palette bar turns to its page) and the picker
// turns itself off; nothing is painted or marked. With a mouse, a right click on a tile
// does the same at any time.
#pragma once
#include "audio/t_button.h"
#include "engine/math.h"

namespace tesserae {

class Board;
class BottomButtons;
class Tile;

class NumberPicker : public TButton {
 public:
  Board* board = nullptr;                  // scene
  BottomButtons* bottomButtons = nullptr;  // scene

  // A tap on `tile` while the picker is on: picks its number. False when the picker is
  // off, so the tap is the board's as usual.
  bool Tap(const Tile& tile);
  // Selects `tile`'s number as its palette button would and shows the button's page.
  // False for a finished number or no tile.
  bool Pick(const Tile& tile);

 protected:
  void Update() override;

 private:
  // The unpainted tile under screen point `screen` (origin bottom-left), if any.
  Tile TileUnder(Vec2 screen) const;
};

}  // namespace tesserae
