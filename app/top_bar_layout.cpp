#include "app/top_bar_layout.h"

#include <algorithm>

#include "engine/transform.h"

namespace tesserae {

void TopBarLayout::SetLayout() {
  if (!slider) return;
  const float width = transform().rect().width;
  const float room = std::max(0.0f, width - left - right);
  const float w = std::min(maxWidth, room);
  slider->sizeDelta.x = w;
  // Anchored at the bar's centre: the room's centre, as an offset from it.
  slider->anchoredPosition.x = left + room / 2 - width / 2;
}

}  // namespace tesserae
