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
  // WorldToScreenPoint with the camera and the screen read once, for many points.
  struct ToScreen {
    Vec3 centre;                  // world units
    float halfWidth, halfHeight;  // world units
    float width, height;          // screen pixels
    Vec3 operator()(Vec3 p) const {
      const float nx = halfWidth != 0 ? (p.x - centre.x) / halfWidth : 0;
      const float ny = halfHeight != 0 ? (p.y - centre.y) / halfHeight : 0;
      return {(nx + 1) / 2 * width, (ny + 1) / 2 * height, p.z};
    }
  };
  ToScreen WorldToScreen() const;
  // The world rectangle the camera sees.
  Rect ViewRect() const;
};

}  // namespace tesserae
