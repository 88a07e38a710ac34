// Counts and progress on the painting screen: each palette button shows how many of
// its number's tiles are still unpainted, and the top bar the picture's progress as a
// whole percentage (100 % only once finished). It also marks palette buttons whose
// colour looks like another's on the same page. Reads the board each frame and writes
// a text only when its value changed, so a paint costs nothing more. Sits on the
// board's object.
#pragma once
#include <string>
#include <vector>

#include "engine/component.h"

namespace tesserae {

class Board;
class BottomButtons;
class NumberButton;
class Text;

class ProgressView : public Component {
 public:
  Board* board = nullptr;
  BottomButtons* bottomButtons = nullptr;
  Text* progressText = nullptr;

  // Whole percent of `painted` over `total`, rounded down.
  static int Percent(size_t painted, size_t total);
  static std::string PercentText(int percent) { return std::to_string(percent) + "%"; }

 protected:
  void LateUpdate() override;

 private:
  int shownPercent_ = -1;
  std::vector<NumberButton*> markedButtons_;  // the buttons the lookalike marks were made for
};

}  // namespace tesserae
