#include "app/create_screen_layout.h"

#include <algorithm>

#include "engine/transform.h"

namespace tesserae {

void CreateScreenLayout::SetLayout() {
  if (!frameSpace || !controls) return;
  const Rect panel = transform().rect();
  const float side = frameSpace->sizeDelta.x;
  const bool wide = panel.height > 0 && panel.width >= panel.height * kWide && side > 0;
  const float controlsHeight = controls->sizeDelta.y;
  if (!wide) {
    frameSpace->SetLocalScale({frameScale, frameScale, 1});
    frameSpace->anchoredPosition = {0, -frameTop};
    controls->anchorMin = {0, 0};
    controls->anchorMax = {1, 0};
    controls->sizeDelta.x = 0;
    controls->anchoredPosition = {0, 0};
    return;
  }
  const float below = panel.height - topBarHeight;
  const float scale =
      std::max(0.1f, std::min({frameScale, (below - 2 * kMargin) / side, (panel.width / 2 - 2 * kMargin) / side}));
  frameSpace->SetLocalScale({scale, scale, 1});
  frameSpace->anchoredPosition = {-panel.width / 4, -(topBarHeight + (below - side * scale) / 2)};
  // At most as wide as on the phone they were laid out for, centred in the right half,
  // so the buttons, the preview and the slider stay one group on a broad screen.
  controls->anchorMin = controls->anchorMax = {0.75f, 0};
  controls->sizeDelta.x = std::min(panel.width / 2, kControlsWidth);
  controls->anchoredPosition = {0, std::max(0.0f, (below - controlsHeight) / 2)};
}

}  // namespace tesserae
