/*
 * Runs the chosen answer's callback first, then the click and the closing.
 */
#include "dialogs/yes_no_dialog.h"

namespace tesserae {

void YesNoDialog::OnYesClick() {
  if (onYesClick) onYesClick();
  PlayButton();
  Close();
}

void YesNoDialog::OnNoClick() {
  if (onNoClick) onNoClick();
  PlayButton();
  Close();
}

}  // namespace tesserae
