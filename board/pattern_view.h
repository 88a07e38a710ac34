// Patterns per number, so no information is carried by colour alone: with the
// "Patterns" setting on, every number's tiles and palette button show its pattern
// (TilePatterns); with it off, only the numbers whose colours the player's colour
// vision could confuse do, and the first time that happens a toast says why. Decided
// again whenever the palette is rebuilt (a picture opens) or a setting changes. Sits
// on the board's object.
//
// Settings: "patterns" (1 on, 0 off; missing means off) and "color_vision" (a
// ColorVision mode name; missing or unknown means "Normal").
#pragma once
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "services/color_vision.h"

namespace tesserae {

class Board;
class BottomButtons;
class NumberButton;

class PatternView : public Component {
 public:
  static constexpr const char* prefKey = "patterns";
  static constexpr const char* toldPrefKey = "patterns_told";
  static constexpr const char* kToldMessage = "Patterns added to colours that look alike";
  static constexpr float kToastSeconds = 3;

  Board* board = nullptr;                  // scene
  BottomButtons* bottomButtons = nullptr;  // scene

  // Entry k - 1: whether number k (colour colors[k - 1]) gets its pattern.
  static std::vector<bool> Choose(const std::vector<Color>& colors, bool all, ColorVisionMode mode);

 protected:
  void LateUpdate() override;

 private:
  std::vector<NumberButton*> madeFor_;  // the buttons the patterns were decided for
  bool madeAll_ = false;
  ColorVisionMode madeMode_ = ColorVisionMode::Normal;
};

}  // namespace tesserae
