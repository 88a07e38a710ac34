// The create screen on any shape. Tall (a phone held upright): as built, the frame
// under the top bar and the controls along the bottom. Wide (a phone turned, a
// desktop): the frame on the left half, scaled to the height it has, and the controls
// at their phone width in the middle of the right half, centred in the room under
// the bar. Runs in every layout pass, so
// a turned screen is laid out as a fresh start at that size would be.
#pragma once
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class Transform;

class CreateScreenLayout : public Component, public ILayoutController {
 public:
  Transform* frameSpace = nullptr;
  Transform* controls = nullptr;
  float topBarHeight = 0;
  float frameTop = 0;                   // tall: from the panel's top to the frame's
  float frameScale = 1;                 // tall: the frame's scale, and the most it takes when wide
  static constexpr float kWide = 1.3f;  // width over height from which the panel is wide
  static constexpr float kMargin = 40;
  static constexpr float kControlsWidth = 1080;  // the reference phone's width

  void SetLayout() override;
};

}  // namespace tesserae
