// The first picture opened with its numbers hidden (too small to show at the whole
// picture) gets a toast, once ever: how to zoom in to them. "zoom_hint_shown" in the
// preferences remembers it. Sits on the board's object.
#pragma once
#include "engine/component.h"

namespace tesserae {

class Board;

class ZoomHint : public Component {
 public:
  Board* board = nullptr;
  static constexpr const char* prefKey = "zoom_hint_shown";
  static constexpr const char* kTouchMessage = "Pinch to zoom in and see the numbers";
  static constexpr const char* kMouseMessage = "Scroll to zoom in and see the numbers";
  static constexpr float kSeconds = 3;
  static constexpr float kAfterOpenSeconds = 0.5f;  // the open's own zoom settles first

 protected:
  void OnEnable() override { shownFor_ = -1; }
  void Update() override;

 private:
  double shownFor_ = -1;  // game time the board was first seen open this visit
};

}  // namespace tesserae
