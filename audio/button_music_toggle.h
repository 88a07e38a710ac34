// The music setting: shows whether background music is on and switches it, restarting or stopping the track.
#pragma once
#include "audio/t_button.h"

namespace tesserae {

class ButtonMusicToggle : public TButton {
 public:
  void OnButtonClick() override;

 protected:
  void Start() override;
};

}  // namespace tesserae
