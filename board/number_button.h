// One palette button: the number's colour with the number written on it, or a check
// mark once the number is complete. Tapping it selects the number.
#pragma once

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"

namespace tesserae {

class BottomButtons;
class Image;
class Text;

class NumberButton : public Component {
 public:
  Text* numberText = nullptr;    // template
  Image* checkedIcon = nullptr;  // template
  Text* countText = nullptr;     // template: the number's unpainted tiles, until complete
  int number = 0;                // 1-based
  BottomButtons* bottomButtons = nullptr;
  bool isComplete = false;
  Color color{0, 0, 0, 0};

  // Colours the button and picks a number text that reads on it.
  void SetColor(Color c);
  // Bound to the button's click: selects the number, highlights its tiles.
  void OnClick();
  // Shows the button as complete: no taps, no number, a check mark.
  void CompletePainting();
  // The count of the number's tiles still to paint, shown small in a corner.
  void SetRemaining(int count);
  int shownRemaining() const { return shownRemaining_; }
  // Two swatches of one page look alike: a contrasting bar under the number.
  void SetLookalike(bool lookalike);
  bool lookalike() const { return lookalikeBar_ && lookalikeBar_->activeSelf(); }
  // The number's pattern drawn faintly over the swatch, as on its tiles.
  void SetPattern(bool shown);
  bool patternShown() const { return pattern_ && pattern_->activeSelf(); }

 private:
  int shownRemaining_ = -1;
  GameObject* lookalikeBar_ = nullptr;
  GameObject* pattern_ = nullptr;

 protected:
  void Start() override;
};

}  // namespace tesserae
