/*
 * SetIsOn and a click both change isOn, then call UpdateButtons to copy the matching sprite to the
 * Image, if any.
 */
#include "audio/t_button.h"

#include "engine/game_object.h"
#include "engine/ui/image.h"

namespace tesserae {

void TButton::SetIsOn(bool value) {
  isOn = value;
  UpdateButtons();
}

void TButton::OnButtonClick() {
  MyButton::OnButtonClick();
  isOn = !isOn;
  UpdateButtons();
}

void TButton::UpdateButtons() {
  if (auto* image = gameObject()->GetComponent<Image>()) image->sprite = isOn ? on : off;
}

}  // namespace tesserae
