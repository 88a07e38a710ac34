#include "app/toast_placement.h"

#include <algorithm>
#include <cmath>

#include "app/toast_clearance.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "services/toast.h"

namespace tesserae {

float ToastPlacement::TopOffset(float barBottom, float safeTop, float height, float scale) {
  const float under = std::max(height - std::min(barBottom, safeTop), 0.0f);
  return under / std::max(scale, 1e-6f) + kBelowBar;
}

void ToastPlacement::LateUpdate() {
  if (!toast || !box || !toast->isShowing) return;
  World& w = world();
  const float safeTop = w.screen.safeArea.yMax();
  float lowest = safeTop;
  for (ToastClearance* bar : w.FindObjectsOfType<ToastClearance>())
    if (bar->gameObject()->activeInHierarchy() && bar->transform().isRect)
      lowest = std::min(lowest, bar->transform().WorldRect().y);
  const float scale = std::fabs(box->lossyScale().y);
  box->anchoredPosition.y = -TopOffset(lowest, safeTop, static_cast<float>(w.screen.height), scale);
}

}  // namespace tesserae
