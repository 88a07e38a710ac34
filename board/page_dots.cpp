/*
 * Keeps a row of dots and two arrows in step with a pager by comparing against it each frame. Dots
 * are destroyed and rebuilt only when the page count or the bar's side changes; position and
 * visibility are set again each frame, so a resized palette is followed. An inactive pager or a
 * view without height counts as zero pages, which hides the row.
 */
#include "board/page_dots.h"

#include "board/snap_scroll_rect.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

namespace {
constexpr Color kOn{0.2f, 0.2f, 0.25f, 1};
constexpr Color kOff{0.75f, 0.75f, 0.78f, 1};

void SetArrowLabel(GameObject* arrow, const char* label) {
  for (Transform* c : arrow->transform().children())
    if (auto* text = c->gameObject->GetComponent<Text>(); text && text->text != label) text->text = label;
}
}  // namespace

void PageDots::LateUpdate() {
  if (!snap || !row) return;
  const bool active = snap->gameObject()->activeInHierarchy() && view && view->rect().height > 0;
  const int n = active ? snap->screens : 0;
  // Down the right side (the view pivoted at its right edge) the dots run down its
  // left, the arrows above and below them.
  const bool side = view && view->pivot.x == 1;
  if (n != pages() || side != side_) {
    for (Image* d : dots_) world().Destroy(d->gameObject());
    dots_.clear();
    // No page has index -1, so the colouring at the end runs for the new dots.
    current_ = -1;
    side_ = side;
    if (n > 1)
      for (int i = 0; i < n; ++i) {
        GameObject* dot = world().CreateUIObject("PageDot", row);
        Transform& t = dot->transform();
        t.sizeDelta = {kDot, kDot};
        // Centres the dots on the row: three pages give -32, 0 and 32. On the side the sign is
        // flipped, as y grows upwards and the first page belongs at the top.
        const float at = (static_cast<float>(i) - (n - 1) / 2.0f) * (kDot + kGap);
        t.anchoredPosition = side ? Vec2{0, -at} : Vec2{at, 0};
        Image* image = dot->AddComponent<Image>();
        image->raycastTarget = false;
        dots_.push_back(image);
      }
  }
  const bool shown = pages() > 1;
  row->SetActive(shown);
  const bool arrows = shown && !world().application.isMobilePlatform;
  if (previous) previous->SetActive(arrows);
  if (next) next->SetActive(arrows);
  if (!shown) return;
  Transform& r = row->transform();
  const float dots = static_cast<float>(pages()) * (kDot + kGap) - kGap;
  // Distance from the row's centre to an arrow's centre. Three pages: dots is 82, so arm is 41 +
  // 24 + 66 = 131.
  const float arm = dots / 2 + kArrowGap + kArrowTouch / 2;
  if (side) {
    const Rect v = view->rect();
    r.anchorMin = r.anchorMax = {1, 0};
    r.sizeDelta = {kDot, dots};
    r.anchoredPosition = {-v.width - (arrows ? kArrowLift : kAbove + kDot), v.height / 2};
    if (arrows && previous && next) {
      previous->transform().anchoredPosition = {0, arm};
      next->transform().anchoredPosition = {0, -arm};
    }
  } else {
    r.anchorMin = r.anchorMax = {0.5f, 0};
    r.sizeDelta = {600, 56};
    r.anchoredPosition = {0, view->rect().height + (arrows ? kArrowLift : kAbove + kDot)};
    if (arrows && previous && next) {
      previous->transform().anchoredPosition = {-arm, 0};
      next->transform().anchoredPosition = {arm, 0};
      // Puts the left arrow's touch area kEdge inside the bar's left edge. With a bar 1080 wide
      // and arm 131, x is -540 + 30 + 66 + 131 = -313.
      r.anchoredPosition.x = -transform().rect().width / 2 + kEdge + kArrowTouch / 2 + arm;
    }
  }
  if (previous) SetArrowLabel(previous, side ? "\u2227" : "<");
  if (next) SetArrowLabel(next, side ? "\u2228" : ">");
  if (snap->index != current_) {
    current_ = snap->index;
    for (int i = 0; i < pages(); ++i) dots_[static_cast<size_t>(i)]->color = i == current_ ? kOn : kOff;
  }
}

}  // namespace tesserae
