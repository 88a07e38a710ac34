// Puts the toast under the lowest shown top bar marked ToastClearance (and under the
// edge arrows' band below it), centred in the room left of any shown side panel so
// marked: the one place clear of the controls on every screen and shape, since the
// palette, the tools, the tabs, the create screen's slider and the dialogs' buttons
// all sit lower or to the right. The toast's own rect becomes that room, so its
// message wraps to it. Looks only while a message is up.
#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Toast;
class Transform;

class ToastPlacement : public Component {
 public:
  Toast* toast = nullptr;
  Transform* box = nullptr;  // the toast's background, anchored at the top centre
  // Canvas units below the bar: a touch target's band (the board's edge arrows) and
  // the least gap between controls.
  static constexpr float kBelowBar = 132 + 24;

  // The room the toast may take, screen pixels (origin bottom-left): below `barBottom`
  // and the safe area's top, left of `sideLeft` (where a side panel starts, or the
  // screen's right edge), inside the safe area.
  static Rect Room(Rect safe, float barBottom, float sideLeft);

 protected:
  void LateUpdate() override;

 private:
  Rect room_{};
};

}  // namespace tesserae
