/*
 * Turns a view, meaning a centre and a half-height, into camera state, at once or as an eased
 * flight. Apply does the writing to the camera here, and a flight calls it at every step, so the
 * size limits and the slider hold all the way. NumbersSize and TileCentre work out sizes and
 * points to aim at and change nothing.
 */
#include "board/board_view.h"

#include <algorithm>

#include "board/board.h"
#include "board/main_camera.h"
#include "board/number_visibility.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "services/accessibility_settings.h"

namespace tesserae {

void BoardView::Fly(Board& b, GameObject* host, BoardView to, float seconds, std::function<void()> onArrived) {
  World& world = host->world();
  world.tweens().StopAll(host);
  if (AccessibilitySettings::ReducedMotion()) {
    Apply(b, to);
    if (onArrived) onArrived();
    return;
  }
  // Read once, after the host's earlier tweens stopped, so each step blends from a fixed start:
  // from size 10 to 4, t = 0.5 gives 7. The tween keeps a plain pointer to the board, which must
  // outlive the flight.
  const BoardView from = Current(b);
  Board* board = &b;
  TweenOptions ease;
  ease.ease = Ease::EaseInOutSine;
  ease.onComplete = std::move(onArrived);
  world.tweens().ValueTo(
      host, 0, 1, seconds,
      [board, from, to](float t) {
        Apply(*board, {from.centre + (to.centre - from.centre) * t, from.size + (to.size - from.size) * t});
      },
      ease);
}

BoardView BoardView::Current(const Board& b) {
  if (!b.boardCam) return {};
  Vec3 p = b.boardCam->transform().position();
  return {{p.x, p.y}, b.boardCam->orthographicSize};
}

void BoardView::Apply(Board& b, BoardView view) {
  if (!b.boardCam) return;
  const float hi = b.maxOrthographicSize, lo = b.minOrthographicSize;
  float size = std::clamp(view.size, std::min(lo, hi), std::max(lo, hi));
  Slider* slider = b.slider;
  // The slider runs from 0 at the largest size to 1 at the smallest: with limits 10 and 2, size 4
  // sets 0.75. The size is then taken from the value the slider kept, so the two agree. Equal
  // limits would divide by zero.
  if (slider && slider->gameObject()->activeInHierarchy() && hi != lo) {
    slider->SetValue((size - hi) / (lo - hi));
    size = hi + slider->value() * (lo - hi);
  }
  b.boardCam->orthographicSize = size;
  if (b.fixedCam) b.fixedCam->orthographicSize = size;
  Vec3 p = b.boardCam->transform().position();
  b.boardCam->transform().SetPosition({view.centre.x, view.centre.y, p.z});
  if (b.mainCam) b.mainCam->Clamp();
}

float BoardView::NumbersSize(const Board& b) {
  const float screenH = static_cast<float>(b.world().screen.height);
  // A tile covers Tile::size * screenH / (2 * half-height) pixels, solved here for the
  // half-height: tile size 1, 1000 pixels and a minimum of 20 would give 25, less 5% is 23.75.
  float bySize = Tile::size * screenH / (2 * NumberVisibility::kMinTilePixels) * 0.95f;
  const float hi = b.maxOrthographicSize, lo = b.minOrthographicSize;
  const float zoomEdge = hi - (NumberVisibility::kZoomThreshold + 0.02f) * (hi - lo);
  float byCamera = std::min(b.markedOrthographicSize * 0.95f, zoomEdge);
  return std::max(bySize, byCamera);
}

Vec2 BoardView::TileCentre(const Board& b, int index) { return TileCentre(b.model(), b.transform().position(), index); }

Vec2 BoardView::TileCentre(const TileModel& m, Vec3 o, int index) {
  // The index is not checked here, so it must be a tile of the model. Adding half a tile moves
  // from the tile's corner to its middle.
  const size_t i = static_cast<size_t>(index);
  return {o.x + (m.X(i) + 0.5f) * Tile::size, o.y + (m.Y(i) + 0.5f) * Tile::size};
}

}  // namespace tesserae
