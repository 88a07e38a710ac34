// One tab button of the home screen's footer. The footer buttons are the only
// children of one parent, in tab order, so a button's tab is its sibling index.
#pragma once
#include <memory>

#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Image;
class Sprite;
class Text;

class FooterButton : public Component {
 public:
  // Set in the scene.
  Image* icon = nullptr;
  Text* text = nullptr;
  std::shared_ptr<Sprite> iconOn;
  std::shared_ptr<Sprite> iconOff;
  Color colorOn{0.27f, 0.55f, 0.93f, 1};
  Color colorOff{0.55f, 0.56f, 0.60f, 1};

  // Active: iconOn and colorOn; inactive: iconOff and colorOff.
  void SetActive(bool active);
  // Bound to the button: opens this button's tab.
  void OnClick();
};

}  // namespace tesserae
