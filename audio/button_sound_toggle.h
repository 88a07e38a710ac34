// The sound-effects setting: shows whether effects are on and mutes or unmutes them.
#pragma once
#include "audio/t_button.h"

namespace tesserae {

class ButtonSoundToggle : public TButton {
 public:
  void OnButtonClick() override;

 protected:
  void Start() override;
};

}  // namespace tesserae
