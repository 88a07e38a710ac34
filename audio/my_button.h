// A button that clicks: at start it wires itself to the UI button on its own object,
// and every click plays the default button sound. Subclasses add what a click does;
// their overrides call the base first, so the sound comes before the change.
#pragma once
#include "engine/component.h"

namespace tesserae {

class Button;

class MyButton : public Component {
 public:
  Button* button = nullptr;  // the UI button on this object, found at start; may be none

  virtual void OnButtonClick();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  int clickListener_ = 0;
};

}  // namespace tesserae
