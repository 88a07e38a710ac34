// The vibration setting: shows whether a wrong tap on the board vibrates, stored as
// "vibration_enabled" (1 on, 0 off; missing means on, any other value shows off).
#pragma once
#include "audio/t_button.h"

namespace tesserae {

class ButtonVibrationToggle : public TButton {
 public:
  void OnButtonClick() override;

 protected:
  void Start() override;
};

}  // namespace tesserae
