// A dialog with a question and two answers. Each answer runs its callback (if any),
// clicks and closes the dialog. The yes and no buttons of the template bind to
// OnYesClick and OnNoClick.
#pragma once
#include <functional>

#include "dialogs/dialog.h"

namespace tesserae {

class YesNoDialog : public Dialog {
 public:
  std::function<void()> onYesClick;  // may be empty
  std::function<void()> onNoClick;   // may be empty

  virtual void OnYesClick();
  virtual void OnNoClick();
};

}  // namespace tesserae
