// Double-tap and double-click zoom on the board: a second tap within kSeconds (of the
// game's clock and of the wall's: slow frames stretch the game's) and kSlopPixels of
// the first zooms toward the tapped point (which stays under the
// pointer) until the numbers read comfortably; when the view is already that close,
// it goes back to the whole picture.
#pragma once
#include "engine/math.h"

namespace tesserae {

class Board;

class DoubleTapZoom {
 public:
  static constexpr double kSeconds = 0.35;
  static constexpr float kSlopPixels = 30;
  static constexpr float kCloseFraction = 0.6f;  // of the size at which numbers show

  // A tap (screen pixels, origin bottom-left) at game time `now` and wall time
  // `wallNow` (seconds); true when it was the second of a double tap and the board
  // zoomed.
  bool OnTap(Board& board, Vec2 screenPoint, double now, double wallNow);
  // Forgets the last tap.
  void Reset() { lastTime_ = lastWall_ = -1e9; }

 private:
  double lastTime_ = -1e9;
  double lastWall_ = -1e9;
  Vec2 lastPoint_;
};

}  // namespace tesserae
