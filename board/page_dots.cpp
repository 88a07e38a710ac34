#include "board/page_dots.h"

#include "board/snap_scroll_rect.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/world.h"

namespace tesserae {

namespace {
constexpr Color kOn{0.2f, 0.2f, 0.25f, 1};
constexpr Color kOff{0.75f, 0.75f, 0.78f, 1};
}  // namespace

void PageDots::LateUpdate() {
  if (!snap || !row) return;
  const bool active = snap->gameObject()->activeInHierarchy() && view && view->rect().height > 0;
  const int n = active ? snap->screens : 0;
  if (n != pages()) {
    for (Image* d : dots_) world().Destroy(d->gameObject());
    dots_.clear();
    current_ = -1;
    if (n > 1)
      for (int i = 0; i < n; ++i) {
        GameObject* dot = world().CreateUIObject("PageDot", row);
        Transform& t = dot->transform();
        t.sizeDelta = {kDot, kDot};
        t.anchoredPosition = {(static_cast<float>(i) - (n - 1) / 2.0f) * (kDot + kGap), 0};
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
  r.anchoredPosition = {0, view->rect().height + (arrows ? kArrowLift : kAbove + kDot)};
  if (arrows && previous && next) {
    const float dots = static_cast<float>(pages()) * (kDot + kGap) - kGap;
    const float arm = dots / 2 + kArrowGap + kArrowTouch / 2;
    previous->transform().anchoredPosition.x = -arm;
    next->transform().anchoredPosition.x = arm;
    r.anchoredPosition.x = -transform().rect().width / 2 + kEdge + kArrowTouch / 2 + arm;
  }
  if (snap->index != current_) {
    current_ = snap->index;
    for (int i = 0; i < pages(); ++i) dots_[static_cast<size_t>(i)]->color = i == current_ ? kOn : kOff;
  }
}

}  // namespace tesserae
