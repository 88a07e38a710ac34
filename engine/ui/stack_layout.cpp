/*
 * Measures the active items, chooses one column or two, then sizes its own rect and places the
 * items by anchored position. Two columns are considered only when a single one is taller than the
 * canvas allows. Heights are read from sizeDelta at the start of a pass, so items must have their
 * size before it runs.
 */
#include "engine/ui/stack_layout.h"

#include <algorithm>
#include <limits>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas_scaler.h"

namespace tesserae {

namespace {
// Total of the items in [from, to) with spacing between them but none before the first: 30, 50 and
// 20 at spacing 10 make 120. An empty range gives 0.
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
  const size_t n = shown.size();
  const float pads = paddingTop + paddingBottom;
  const float single = pads + Height(heights, 0, n, spacing);
  // Stays infinite without a CanvasScaler above, which keeps everything in one column.
  float room = std::numeric_limits<float>::infinity();
  if (auto* scaler = gameObject()->GetComponentInParent<CanvasScaler>()) room = scaler->canvasSize().y - 2 * margin;

  // The columns hold the items before the spanning tail.
  const size_t body = n - std::min(n, static_cast<size_t>(std::max(spanning, 0)));
  const float tail = body < n ? spacing + Height(heights, body, n, spacing) : 0;
  auto tallest = [&](size_t s) { return std::max(Height(heights, 0, s, spacing), Height(heights, s, body, spacing)); };
  // One column where it fits; else the break asked for, or the most even split.
  size_t split = n;
  if (allowColumns && single > room && body > 1) {
    const auto asked = std::find(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(body), columnBreak);
    const size_t k = static_cast<size_t>(asked - shown.begin());
    // k equals body when columnBreak is null, inactive, unlisted or in the tail; k of 0 would
    // leave the first column empty.
    if (columnBreak && k > 0 && k < body && pads + tallest(k) + tail <= room) {
      split = k;
    } else {
      // Heights 100, 60, 60, 40 at spacing 10 give 180, 170 and 240 for splits 1, 2 and 3, so 2
      // wins; a tie keeps the earlier split. The result is used even if it is still taller than
      // room.
      float best = std::numeric_limits<float>::infinity();
      for (size_t s = 1; s < body; ++s)
        if (tallest(s) < best) {
          best = tallest(s);
          split = s;
        }
    }
  }
  columns_ = split < n ? 2 : 1;
  const float columnsHeight = columns_ == 1 ? single - pads : tallest(split);
  const float height = pads + columnsHeight + (columns_ == 1 ? 0 : tail);
  const float total = width * static_cast<float>(columns_) + columnGap * static_cast<float>(columns_ - 1);
  transform().SetSize({total, height});
  for (size_t i = 0; i < n; ++i) {
    float x = 0, top = 0;
    if (columns_ == 1) {
      top = paddingTop + Height(heights, 0, i, spacing) + (i > 0 ? spacing : 0);
    } else if (i < body) {
      const bool second = i >= split;
      const size_t first = second ? split : 0;
      // Column centres lie half a column and half a gap from the middle: width 880 and gap 20 give
      // -450 and 450.
      x = (second ? 1 : -1) * (width + columnGap) / 2;
      top = paddingTop + Height(heights, first, i, spacing) + (i > first ? spacing : 0);
    } else {
      top = paddingTop + columnsHeight + spacing + Height(heights, body, i, spacing) + (i > body ? spacing : 0);
    }
    shown[i]->anchoredPosition = {x, -top};
  }
}

}  // namespace tesserae
