// Page dots for the palette bar: one dot a page just above the bar, the current one
// dark, and on a desktop a "<" and a ">" button beside them that turn the page. Hidden
// while the palette has a single page. Follows the pager every frame. Sits on the
// palette bar's object.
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
};

}  // namespace tesserae
