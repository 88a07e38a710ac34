// A clicking button that flips between an "on" and an "off" picture, shown on the
// UI image of its own object.
#pragma once
#include <memory>

#include "audio/my_button.h"

namespace tesserae {

class Sprite;

class TButton : public MyButton {
 public:
  bool isOn = false;  // unless the scene says otherwise
  std::shared_ptr<Sprite> on;
  std::shared_ptr<Sprite> off;

  bool IsOn() const { return isOn; }
  // Sets the state and shows its picture.
  void SetIsOn(bool value);

  // Click sound, then the state flips and its picture shows.
  void OnButtonClick() override;
  void UpdateButtons();
};

}  // namespace tesserae
