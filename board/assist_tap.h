// Taps made easy on tiny tiles: with "Assist taps" on, a touch that lands on a tile of
// another number, within reach of an unpainted tile of the selected number, paints that
// tile instead of marking an error — unless a tile of another number is nearer to the
// touch than the matching one, since the player may well have aimed there.
//
// The setting is stored under "assist_taps" (1 on, 0 off; missing means off).
#pragma once
#include "engine/math.h"

namespace tesserae {

class Board;

class AssistTap {
 public:
  static constexpr const char* prefKey = "assist_taps";
  static constexpr float reachCssPx = 6;  // how far from the touch a tile still counts

  // The tile to paint for a touch at `point` (tile units from the board's corner,
  // y up) that reached tile `tapped`, when it is not `tapped` itself: an unpainted tile
  // of `number` whose square is within `reach` tile units and no farther than any tile
  // of another number. -1 when the touch stays the tapped tile's.
  static int Redirect(const Board& board, Vec2 point, float reach, int tapped, int number);
};

}  // namespace tesserae
