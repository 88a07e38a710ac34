// Find the next tile: eases the camera to the unpainted tile of the selected number
// nearest to the view's centre, zoomed in so that its number shows, and makes it
// pulse once. When the selected number is finished it selects the next unfinished
// one first. Bound to a button on the painting screen and to the F key. Sits on the
// board's object.
#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Board;
class BottomButtons;
class GameObject;
class Mesh;
struct TileModel;

class FindNext : public Component {
 public:
  static constexpr float kEaseSeconds = 0.35f;
  static constexpr float kPulseSeconds = 0.6f;
  static constexpr Color kPulseColor{0.10f, 0.35f, 0.95f, 0.85f};

  Board* board = nullptr;
  BottomButtons* bottomButtons = nullptr;

  // Returns the tile it went to, or -1 (nothing left, or no picture).
  int Go();
  int lastTile() const { return lastTile_; }

  // The unpainted tile of `number` nearest to (x, y) in tile units (ties: lower index).
  static int Nearest(const TileModel& model, int number, float x, float y);
  // The first number after `from` (cyclically) with unpainted tiles, `step` +1 or -1;
  // -1 when none is left.
  static int NextUnfinished(const Board& board, int from, int step);
  // Selects `number` as its palette button would.
  static void Select(Board& board, BottomButtons* buttons, int number);

 private:
  void Pulse(int tile);
  int lastTile_ = -1;
  GameObject* pulse_ = nullptr;
};

}  // namespace tesserae
