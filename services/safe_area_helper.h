// Fits its own UI rectangle to the screen's safe area (away from notches and rounded
// corners) by anchors: on start, and again whenever the screen or its safe area
// changes. Put it on a stretched panel (zero size delta) under a screen-space canvas.
#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Transform;

class SafeAreaHelper : public Component {
 public:
  Transform* panel = nullptr;  // this object's rect, found on Start

  // minimum = safe-area origin / screen size, maximum = safe-area far corner / screen
  // size, both clamped to 0..1. False (anchors untouched) for an empty screen.
  static bool ComputeAnchors(Rect safeArea, int screenWidth, int screenHeight, Vec2& anchorMin, Vec2& anchorMax);
  void ApplySafeArea();

 protected:
  void Start() override;
  void Update() override;

 private:
  int lastWidth_ = 0, lastHeight_ = 0;
  Rect lastSafeArea_;
};

}  // namespace tesserae
