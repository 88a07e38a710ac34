/*
 * Swaps a tab button's icon and colour, and passes a click on to GameController, whose OnTabClick
 * updates the footer buttons.
 */
#include "library/footer_button.h"

#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "library/game_controller.h"

namespace tesserae {

void FooterButton::SetActive(bool active) {
  if (icon) icon->sprite = active ? iconOn : iconOff;
  if (text) text->color = active ? colorOn : colorOff;
}

void FooterButton::OnClick() {
  if (!GameController::instance) {
    Log::Warning("FooterButton: no GameController to open the tab");
    return;
  }
  // Reordering the siblings would change which tab opens.
  GameController::instance->OnTabClick(transform().GetSiblingIndex());
}

}  // namespace tesserae
