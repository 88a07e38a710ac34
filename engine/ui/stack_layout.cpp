#include "engine/ui/stack_layout.h"

#include <algorithm>
#include <limits>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas_scaler.h"

namespace tesserae {

namespace {
float Height(const std::vector<float>& heights, size_t from, size_t to, float spacing) {
  float h = 0;
  for (size_t i = from; i < to; ++i) h += heights[i] + (i > from ? spacing : 0);
  return h;
}
}  // namespace

void StackLayout::SetLayout() {
  if (!gameObject()) return;
  std::vector<Transform*> shown;
  std::vector<float> heights;
  for (Transform* t : items)
    if (t && t->gameObject->activeSelf()) {
      shown.push_back(t);
      heights.push_back(t->sizeDelta.y);
    }
  const float pads = paddingTop + paddingBottom;
  const float single = pads + Height(heights, 0, heights.size(), spacing);
  float room = std::numeric_limits<float>::infinity();
  if (auto* scaler = gameObject()->GetComponentInParent<CanvasScaler>()) room = scaler->canvasSize().y - 2 * margin;

  // One column where it fits; else the split that makes the taller column least tall.
  size_t split = shown.size();
  if (allowColumns && single > room && shown.size() > 1) {
    float best = std::numeric_limits<float>::infinity();
    for (size_t s = 1; s < shown.size(); ++s) {
      const float tallest = std::max(Height(heights, 0, s, spacing), Height(heights, s, shown.size(), spacing));
      if (tallest < best) {
        best = tallest;
        split = s;
      }
    }
  }
  columns_ = split < shown.size() ? 2 : 1;
  const float height = columns_ == 1 ? single
                                     : pads + std::max(Height(heights, 0, split, spacing),
                                                       Height(heights, split, shown.size(), spacing));
  const float total = width * static_cast<float>(columns_) + columnGap * static_cast<float>(columns_ - 1);
  transform().SetSize({total, height});
  for (size_t i = 0; i < shown.size(); ++i) {
    const bool second = i >= split;
    const size_t first = second ? split : 0;
    const float x = columns_ == 1 ? 0 : (second ? 1 : -1) * (width + columnGap) / 2;
    const float top = paddingTop + Height(heights, first, i, spacing) + (i > first ? spacing : 0);
    shown[i]->anchoredPosition = {x, -top};
  }
}

}  // namespace tesserae
