#include "board/handedness.h"

#include "engine/transform.h"
#include "services/accessibility_settings.h"

namespace tesserae {

void Handedness::Add(Transform* t) {
  if (t) transforms_.push_back(t);
}

void Handedness::LateUpdate() {
  const bool left = AccessibilitySettings::LeftHanded();
  if (left == mirrored_) return;
  mirrored_ = left;
  for (Transform* t : transforms_) {
    // Mirroring is its own inverse: the same flip turns either layout into the other.
    const float minX = t->anchorMin.x, maxX = t->anchorMax.x;
    t->anchorMin.x = 1 - maxX;
    t->anchorMax.x = 1 - minX;
    t->pivot.x = 1 - t->pivot.x;
    t->anchoredPosition.x = -t->anchoredPosition.x;
  }
}

}  // namespace tesserae
