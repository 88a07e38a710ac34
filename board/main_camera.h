// Pan and zoom of the board camera: a one-pointer drag pans, a two-finger pinch or
// the mouse wheel zooms between the board's size limits, and late in every frame the centre is
// clamped so the free area between the top bar and the palette never shows past the
// picture's edges. Sits on the board camera's object.
#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Board;
class Camera;

class MainCamera : public Component {
 public:
  Vec3 dragDelta;           // world offset of the pointer since the drag began
  Vec3 beginTouchPosition;  // pointer at drag begin, in world units through fixedCamera
  Vec3 beginCamPosition;
  Camera* fixedCamera = nullptr;  // never moves; always the board camera's size
  Camera* mainCamera = nullptr;   // the board camera
  Board* board = nullptr;
  // Fractions of the camera's half-height from its centre down to the free area's
  // lower edge (coef1) and up to its upper edge (coef2); 1 - coef0 is the fraction of
  // the half-width from the centre to the left edge that stays over the picture, and
  // 1 - coef0 - coef3 to the right edge (coef3: a palette down the right side). The
  // board sets them on load.
  float coef1 = 1;
  float coef2 = 1;
  float coef0 = 0;
  float coef3 = 0;
  bool dragging = false;
  bool isDragLocked = false;  // continuous painting refuses camera drags

  static constexpr float pinchFactor = 0.125f;
  // The camera size a wheel step multiplies by (a step up zooms in).
  static constexpr float wheelStepFactor = 0.85f;

  void OnBeginDrag();
  void OnDrag();
  void OnEndDrag() { dragging = false; }
  // The wheel: zooms by `steps` (positive in) about `screenPoint`, which stays over the
  // same spot of the picture. Where the zoom slider drives the camera it goes through
  // the slider, so the slider follows.
  void ZoomAt(Vec2 screenPoint, float steps);
  // The late clamp on its own.
  void Clamp();

 protected:
  void Update() override;  // pinch
  void LateUpdate() override { Clamp(); }

 private:
  Vec3 PointerWorld() const;
};

}  // namespace tesserae
