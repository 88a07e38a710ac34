/*
 * Moves a ScrollRect between evenly spaced page positions. InitPoints sets the positions,
 * MoveToPage picks a target that Update glides to, and SetPage jumps there at once. Dragging stops
 * the glide, and the end of the drag chooses a page and starts it again. Positions here count from
 * the first page, whichever way the ScrollRect itself runs.
 */
#include "board/snap_scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/sound.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

void SnapScrollRect::Awake() { scroll = gameObject()->GetComponent<ScrollRect>(); }

void SnapScrollRect::InitPoints(int _screens) {
  screens = _screens;
  // Never empty: with no page at all (an empty palette) the one position is 0 too.
  points.assign(std::max(screens, 1), 0.0f);
  if (screens > 1) {
    stepSize = 1.0f / static_cast<float>(screens - 1);
    // Spreads the pages over 0..1 with both ends included: five pages give 0, 0.25, 0.5, 0.75 and
    // 1.
    for (int i = 0; i < screens; ++i) points[i] = stepSize * static_cast<float>(i);
  }
}

int SnapScrollRect::ClampPage(int p) const {
  // The bound comes from screens, while the result indexes points, so the page count has to be
  // changed through InitPoints to keep the two in step.
  int last = std::max(screens, 1) - 1;
  return std::clamp(p, 0, last);
}

bool SnapScrollRect::Horizontal() const { return scroll && scroll->horizontal; }

float SnapScrollRect::Position() const {
  if (!scroll) return 0;
  if (Horizontal()) return scroll->horizontalNormalizedPosition();
  const float v = scroll->verticalNormalizedPosition();
  // The vertical position is 1 at the top, so it is flipped when the first page is there.
  // SetPosition applies the same flip; the two must stay matched or the glide would head for the
  // wrong end.
  return firstPageAtTop ? 1 - v : v;
}

void SnapScrollRect::SetPosition(float v) {
  if (!scroll) return;
  if (Horizontal())
    scroll->SetHorizontalNormalizedPosition(v);
  else
    scroll->SetVerticalNormalizedPosition(firstPageAtTop ? 1 - v : v);
}

void SnapScrollRect::MoveToPage(int pageIndex) {
  index = ClampPage(pageIndex);
  target = points.empty() ? 0.0f : points[index];
  lerp = true;
  UpdateIndicator();
  // index and target are already updated when the callback runs, so it sees the new page.
  if (onPageChanged) onPageChanged(index);
  if (scaleItem.enabled) ScaleEffect(index, false);
}

void SnapScrollRect::SetPage(int pageIndex) {
  index = ClampPage(pageIndex);
  target = points.empty() ? 0.0f : points[index];
  // A glide still under way now has this target too, so the next Update finds the view in place
  // and ends it.
  SetPosition(target);
  UpdateIndicator();
  if (onPageChanged) onPageChanged(index);
  if (scaleItem.enabled) ScaleEffect(index, true);
}

void SnapScrollRect::NextPage() {
  MoveToPage(index + 1);
  Sound::PlayButton();
}

void SnapScrollRect::PreviousPage() {
  MoveToPage(index - 1);
  Sound::PlayButton();
}

int SnapScrollRect::FindNearest(float f, const std::vector<float>& array) {
  int nearest = 0;
  float best = INFINITY;
  for (size_t i = 0; i < array.size(); ++i) {
    float d = std::fabs(array[i] - f);
    if (d < best) {
      best = d;
      nearest = static_cast<int>(i);
    }
  }
  return nearest;
}

void SnapScrollRect::UpdateIndicator() {
  for (size_t i = 0; i < indicators.size(); ++i)
    if (indicators[i]) indicators[i]->SetActive(static_cast<int>(i) == index);
  if (tabName) tabName->text = tabNamePrefix + std::to_string(index + 1);
}

void SnapScrollRect::ScaleEffect(int pageIndex, bool immediate) {
  if (!scroll || !scroll->content) return;
  const std::vector<Transform*>& children = scroll->content->children();
  for (size_t i = 0; i < children.size(); ++i) {
    float s = static_cast<int>(i) == pageIndex ? scaleItem.scaleTo : scaleItem.scaleNormal;
    if (immediate)
      children[i]->SetLocalScale({s, s, s});
    else
      world().tweens().ScaleTo(children[i]->gameObject, {s, s, s}, scaleItem.time);
  }
}

void SnapScrollRect::OnDrag(PointerEventData&) { lerp = false; }

void SnapScrollRect::OnEndDrag(PointerEventData&) {
  const bool horizontal = Horizontal();
  const float v = !scroll ? 0 : horizontal ? scroll->velocity.x : scroll->velocity.y;
  int page = index;
  if (std::fabs(v) > flickVelocity) {
    // A flick toward the right shows what is to the left: the page before. Upwards,
    // what is below: the page after when the first is at the top.
    const bool before = horizontal ? v > 0 : (v > 0) != firstPageAtTop;
    // May step outside the pages, to -1 for instance; MoveToPage clamps it, so a flick past an end
    // glides back to the end page.
    page = before ? index - 1 : index + 1;
  } else if (scroll && (scroll->horizontal || scroll->vertical)) {
    page = FindNearest(Position(), points);
  }
  index = page;
  MoveToPage(index);
}

void SnapScrollRect::Update() {
  if (!lerp) return;
  float x = Position();
  float elasticity = scroll ? scroll->elasticity : 0;
  // Moves a share of the remaining distance each frame, so the glide slows as it nears the page.
  // The cap at 1 makes a long frame land on the target instead of overshooting.
  float t = std::clamp(elasticity * static_cast<float>(speed) * world().time.deltaTime, 0.0f, 1.0f);
  SetPosition(x + (target - x) * t);
  if (Approximately(Position(), target)) lerp = false;
}

}  // namespace tesserae
