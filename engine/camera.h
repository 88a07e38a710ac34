// Orthographic camera on the object's position. Size is the half-height of the view in
// world units; aspect follows the screen unless set.
#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Camera : public Component {
 public:
  float orthographicSize = 5;                     // world units: half the view's height
  float depth = 0;                                // an order, no unit: cameras draw in ascending depth
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};  // RGBA, 0..1
  bool clearColor = true;
  float fixedAspect = 0;  // width over height; 0: the screen's

  float aspect() const;
  // Screen pixels (origin bottom-left) to world, and back. z passes through.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // The world rectangle the camera sees.
  Rect ViewRect() const;
};

}  // namespace tesserae
