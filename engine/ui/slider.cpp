/*
 * Turns pointer positions into a clamped value and places the fill and handle from it. A press or
 * drag goes through ValueFromPointer to SetNormalizedValue and on to Set, which stores the value,
 * moves the anchors and then calls the listeners. The press records the pointer's id, and Update
 * follows that pointer until the release or a disable clears pressed_.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/world.h"

namespace tesserae {

float Slider::Clamp(float v) const {
  // Sorted because std::clamp needs lo <= hi; a reversed range such as 10 to 0 is thus accepted.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN fails both comparisons in std::clamp and would come out unchanged.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  // Also avoids dividing by zero. A reversed range still works: 10 to 0 at value 4 gives (4 - 10)
  // / (0 - 10) = 0.6.
  if (Approximately(minValue, maxValue)) return 0;
  return Clamp01((value() - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * Clamp01(n)); }

void Slider::Set(float v, bool notify) {
  // Read through value(), so a stored 8 counts as 5 once maxValue has dropped to 5, and setting 5
  // then notifies nobody.
  float before = value();
  rawValue_ = Clamp(v);
  UpdateVisuals();
  if (notify && rawValue_ != before) onValueChanged.Invoke(rawValue_);
}

bool Slider::IsInteractable() const { return interactable && Button::GroupsAllowInteraction(gameObject()); }

Color Slider::CurrentTint() const {
  Color c = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
  return c * colors.colorMultiplier;
}

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  if (fillRect) {
    fillRect->anchorMin = {0, 0};
    fillRect->anchorMax = {n, 1};
  }
  if (handleRect) {
    handleRect->anchorMin = {n, 0};
    handleRect->anchorMax = {n, 1};
  }
  ShowSelectState(targetGraphic, colors, sprites,
                  !IsInteractable() ? SelectState::Disabled
                  : pressed_        ? SelectState::Pressed
                                    : SelectState::Normal);
}

Transform* Slider::ClickRect() const {
  if (handleRect && handleRect->parent() && handleRect->parent()->isRect) return handleRect->parent();
  if (fillRect && fillRect->parent() && fillRect->parent()->isRect) return fillRect->parent();
  return &transform();
}

void Slider::ValueFromPointer(Vec2 p) {
  Rect area = ClickRect()->WorldRect();
  if (area.width <= 0) return;
  // With the area at x 100, 200 wide, and a grab offset of 5, a pointer at 155 gives (155 - 5 -
  // 100) / 200 = 0.25.
  SetNormalizedValue((p.x - grabOffset_ - area.x) / area.width);
}

void Slider::OnPointerDown(PointerEventData& e) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  pressed_ = true;
  pointerId_ = e.pointerId;
  lastPointer_ = e.position;
  grabOffset_ = 0;
  // Grabbing the handle keeps it under the finger instead of jumping its centre there.
  if (handleRect && handleRect->WorldRect().Contains(e.position))
    grabOffset_ = e.position.x - handleRect->WorldRect().center().x;
  else
    ValueFromPointer(e.position);
  // Needed when the handle was grabbed: no value was set, so nothing has shown the pressed state
  // yet.
  UpdateVisuals();
}

void Slider::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  UpdateVisuals();
}

// Nothing to stop; the value already follows the pointer without a drag threshold.
void Slider::OnInitializePotentialDrag(PointerEventData&) {}

void Slider::OnDrag(PointerEventData& e) {
  if (!pressed_ || !isActiveAndEnabled() || !IsInteractable()) return;
  lastPointer_ = e.position;
  ValueFromPointer(e.position);
}

void Slider::Update() {
  // The event system only sends drags past its threshold; a slider follows at once.
  if (!pressed_ || !IsInteractable()) return;
  for (const PointerEventData& p : world().eventSystem().pointers()) {
    if (p.pointerId != pointerId_) continue;
    // A pointer held still leaves a value set from code during the press alone.
    if (p.position != lastPointer_) {
      lastPointer_ = p.position;
      ValueFromPointer(p.position);
    }
    return;
  }
}

void Slider::LateUpdate() { UpdateVisuals(); }

void Slider::OnDisable() {
  pressed_ = false;
  ShowSelectState(targetGraphic, colors, sprites, SelectState::Normal);
}

}  // namespace tesserae
