// Puts the toast's box under the lowest bar marked ToastClearance that is shown (and
// under the edge arrows' band below it), centred across the screen: the one place
// clear of the controls on every screen and shape, since the palette, the tools, the
// tabs, the create screen's slider and the dialogs' buttons all sit lower. Looks only
// while a message is up.
#pragma once
#include "engine/component.h"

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

  // The box's distance from the top edge, canvas units, for a canvas of `scale`
  // screen pixels a unit; `barBottom` the lowest shown bar's bottom edge and `safeTop`
  // the safe area's top, screen pixels from the bottom of a screen `height` tall.
  static float TopOffset(float barBottom, float safeTop, float height, float scale);

 protected:
  void LateUpdate() override;
};

}  // namespace tesserae
