// A switch for a yes-or-no setting stored under `prefKey` (1 on, 0 off; missing means
// `defaultOn`, any other value shows off).
#pragma once
#include <string>

#include "audio/t_button.h"

namespace tesserae {

class PrefToggle : public TButton {
 public:
  std::string prefKey;
  bool defaultOn = false;

  void OnButtonClick() override;

 protected:
  void Start() override;
};

}  // namespace tesserae
