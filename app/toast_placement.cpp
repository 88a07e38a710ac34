#include "app/toast_placement.h"

#include <algorithm>
#include <cmath>

#include "app/toast_clearance.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "services/toast.h"

namespace tesserae {

Rect ToastPlacement::Room(Rect safe, float barBottom, float sideLeft) {
  const float top = std::min(barBottom, safe.yMax());
  const float right = std::clamp(sideLeft, safe.x, safe.xMax());
  return {safe.x, safe.y, right - safe.x, std::max(top - safe.y, 0.0f)};
}

void ToastPlacement::LateUpdate() {
  if (!toast || !box || !toast->isShowing) return;
  World& w = world();
  // The safe area as far as it lies on the screen (a screen resized without one).
  const Rect& sa = w.screen.safeArea;
  const float sw = static_cast<float>(w.screen.width), sh = static_cast<float>(w.screen.height);
  const float x0 = std::clamp(sa.x, 0.0f, sw), y0 = std::clamp(sa.y, 0.0f, sh);
  const Rect safe{x0, y0, std::clamp(sa.xMax(), x0, sw) - x0, std::clamp(sa.yMax(), y0, sh) - y0};
  float barBottom = safe.yMax(), sideLeft = safe.xMax();
  for (ToastClearance* mark : ToastClearance::Shown()) {
    if (&mark->world() != &w || !mark->transform().isRect) continue;
    const Rect r = mark->transform().WorldRect();
    if (!mark->side)
      barBottom = std::min(barBottom, r.y);
    else if (r.width > 0 && r.x > safe.x + safe.width / 3)  // beside the content, not across it
      sideLeft = std::min(sideLeft, r.x);
  }
  const Rect room = Room(safe, barBottom, sideLeft);
  if (room == room_) return;
  room_ = room;
  // The toast's object spans the room, its box at the top centre a band below the bar.
  Transform* area = box->parent();
  const float scale = std::max(std::fabs(box->lossyScale().y), 1e-6f);
  if (area && area->parent()) {
    const Rect canvas = area->parent()->WorldRect();
    // Stretched across its canvas, the edges moved in: offsets from each edge.
    const Vec2 low{(room.x - canvas.x) / scale, (room.y - canvas.y) / scale};
    const Vec2 high{(room.xMax() - canvas.xMax()) / scale, (room.yMax() - canvas.yMax()) / scale};
    area->anchorMin = {0, 0};
    area->anchorMax = {1, 1};
    area->pivot = {0.5f, 0.5f};
    area->sizeDelta = high - low;
    area->anchoredPosition = (low + high) * 0.5f;
  }
  box->anchoredPosition = {0, -kBelowBar};
  toast->Layout();
}

}  // namespace tesserae
