// Page dots for the palette bar: one dot a page just above the bar, the current one
// dark, and on a desktop a "<" and a ">" button beside them that turn the page; with
// the buttons the row keeps to the bar's left, clear of the tools on its right, each
// button's touch area a gap from the dots. With the bar down the right side, the dots
// run down its left and the buttons sit above and below them. Hidden while the
// palette has a single page.
// Follows the pager every frame. Sits on the palette bar's object.
#pragma once
#include <vector>

#include "engine/component.h"

namespace tesserae {

class Button;
class GameObject;
class Image;
class SnapScrollRect;
class Transform;

class PageDots : public Component {
 public:
  static constexpr float kDot = 18, kGap = 14, kAbove = 10;  // canvas units
  // The row's centre above the palette when it has arrows: their touch areas (half of
  // 132) and the least gap to the buttons below.
  static constexpr float kArrowLift = 66 + 26;
  static constexpr float kArrowTouch = 132, kArrowGap = 24, kEdge = 30;

  SnapScrollRect* snap = nullptr;
  Transform* view = nullptr;  // the palette's scroll view, whose top the row sits on
  GameObject* row = nullptr;  // holds the dots, centred
  GameObject* previous = nullptr;
  GameObject* next = nullptr;

  int pages() const { return static_cast<int>(dots_.size()); }
  int current() const { return current_; }

 protected:
  void LateUpdate() override;

 private:
  std::vector<Image*> dots_;
  int current_ = -1;
  bool side_ = false;
};

}  // namespace tesserae
