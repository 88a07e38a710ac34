#include "board/double_tap_zoom.h"

#include <cmath>

#include "board/board.h"
#include "board/board_view.h"
#include "board/main_camera.h"
#include "engine/camera.h"

namespace tesserae {

bool DoubleTapZoom::OnTap(Board& b, Vec2 p, double now, double wallNow) {
  const bool second =
      now - lastTime_ <= kSeconds && wallNow - lastWall_ <= kSeconds && Vec2::Distance(p, lastPoint_) <= kSlopPixels;
  // A third tap starts a new pair.
  lastTime_ = second ? -1e9 : now;
  lastWall_ = second ? -1e9 : wallNow;
  lastPoint_ = p;
  if (!second || !b.boardCam || !b.mainCam || b.isGameComplete) return false;
  const float now_size = b.boardCam->orthographicSize;
  const float close = std::max(b.minOrthographicSize, BoardView::NumbersSize(b) * kCloseFraction);
  if (now_size <= close * 1.05f) {
    BoardView::Apply(b, {{0, 0}, b.maxOrthographicSize});
    return true;
  }
  // ZoomAt keeps the point under the pointer; it zooms by whole or part steps.
  const float steps = std::log(close / now_size) / std::log(MainCamera::wheelStepFactor);
  b.mainCam->ZoomAt(p, steps);
  return true;
}

}  // namespace tesserae
