// Double-tap and double-click zoom on the board: a second tap within kSeconds and
// kSlopPixels of the first zooms toward the tapped point (which stays under the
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

  // A tap (screen pixels, origin bottom-left) at game time `now`; true when it was
  // the second of a double tap and the board zoomed.
  bool OnTap(Board& board, Vec2 screenPoint, double now);
  // Forgets the last tap.
  void Reset() { lastTime_ = -1e9; }

 private:
  double lastTime_ = -1e9;
  Vec2 lastPoint_;
};

}  // namespace tesserae
