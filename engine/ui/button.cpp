/*
 * Turns pointer events and interactability into a button's look and its clicks. RefreshTint works
 * the state out afresh from pressed_, the own flag and the groups above, then hands it to
 * ShowSelectState for the image and to Sink for the children. It runs again each LateUpdate, so a
 * flag changed from outside shows without a call.
 */
#include "engine/ui/button.h"

#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace tesserae {

void ShowSelectState(Image* target, const ColorBlock& colors, const SpriteState& sprites, SelectState state) {
  if (!target || target->destroyed()) return;
  const Color tint = state == SelectState::Disabled  ? colors.disabledColor
                     : state == SelectState::Pressed ? colors.pressedColor
                                                     : colors.normalColor;
  target->tint = tint * colors.colorMultiplier;
  if (!sprites.normal) return;
  const auto& sprite = state == SelectState::Disabled  ? sprites.disabled
                       : state == SelectState::Pressed ? sprites.pressed
                                                       : sprites.normal;
  target->sprite = sprite ? sprite : sprites.normal;
}

bool Button::GroupsAllowInteraction(const GameObject* object) {
  // The walk starts at the object itself and goes to the root: one enabled group that says no is
  // enough, and a nearer group cannot overrule it.
  for (const GameObject* o = object; o; o = o->parent())
    for (CanvasGroup* g : o->GetComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

bool Button::IsInteractable() const { return interactable && GroupsAllowInteraction(gameObject()); }

Color Button::CurrentTint() const {
  Color c = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
  return c * colors.colorMultiplier;
}

void Button::FindTarget() {
  if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Image>();
}

void Button::Awake() { FindTarget(); }

void Button::Start() {
  // A second try, for an Image that was added after Awake ran.
  FindTarget();
  RefreshTint();
}

void Button::RefreshTint() {
  const SelectState state = !IsInteractable() ? SelectState::Disabled
                            : pressed_        ? SelectState::Pressed
                                              : SelectState::Normal;
  ShowSelectState(targetGraphic, colors, sprites, state);
  Sink(state == SelectState::Pressed);
}

void Button::Sink(bool down) {
  const float scale = transform().lossyScale().y;
  // Screen pixels to local units: 6 pixels at a scale of 2 are 3 units. A scale of 0 would divide
  // by zero, so it gives no sink.
  const float want = down && sinkPixels > 0 && scale > 0 ? sinkPixels / scale : 0;
  if (want == sunk_) return;
  // Only the difference is applied, so repeated calls do not add up: from 3 sunk to 0 wanted, each
  // child rises by 3.
  for (Transform* child : transform().children())
    if (child->isRect) child->anchoredPosition.y -= want - sunk_;
  sunk_ = want;
}

void Button::OnDisable() {
  pressed_ = false;
  // Back to the plain look, so a button shown again never comes back pressed.
  ShowSelectState(targetGraphic, colors, sprites, SelectState::Normal);
  Sink(false);
}

void Button::OnPointerDown(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  pressed_ = true;
  RefreshTint();
}

void Button::OnPointerUp(PointerEventData&) {
  // Not checked for interactability, so a button disabled while held still lets go.
  pressed_ = false;
  RefreshTint();
}

void Button::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

}  // namespace tesserae
