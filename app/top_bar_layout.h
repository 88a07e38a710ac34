// The painting screen's top bar on any width: back on the left; find, print and the
// progress on the right; the zoom slider in the room left between them, centred
// there, never wider than its own width nor closer than ui::kGap to a neighbour.
#pragma once
#include "engine/component.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class Transform;

class TopBarLayout : public Component, public ILayoutController {
 public:
  Transform* slider = nullptr;
  float left = 0;   // canvas units from the bar's left edge the slider may start at
  float right = 0;  // from the right edge
  float maxWidth = 560;
  void SetLayout() override;
};

}  // namespace tesserae
