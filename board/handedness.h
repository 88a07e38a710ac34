// The left-handed layout: with "left_handed" on, the painting screen's tools (the fill
// and picker toggles) sit mirrored at the other side of the screen. Each frame it
// compares the setting with the side it laid out for and mirrors its transforms'
// anchors, pivots and horizontal offsets about the middle of their parents, so a
// change shows at once.
#pragma once
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Transform;

class Handedness : public Component {
 public:
  // The transforms to mirror (their layout as built is the right-handed one).
  void Add(Transform* t);
  bool mirrored() const { return mirrored_; }

 protected:
  void LateUpdate() override;

 private:
  std::vector<Transform*> transforms_;
  bool mirrored_ = false;
};

}  // namespace tesserae
