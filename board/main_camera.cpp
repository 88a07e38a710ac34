#include "board/main_camera.h"

#include "board/board.h"

#include <algorithm>
#include <cmath>
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/slider.h"
#include "engine/world.h"

namespace tesserae {

namespace {
// Lower bound first: when the size limits cross, values below the lower one take it
// and every other value takes the upper one.
float ClampLowFirst(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// The camera centre's clamp. Bounds that cross (a view wider or taller than the
// picture, often by a rounding error at the whole-picture zoom) leave no room: the
// centre goes midway, the one place a second clamp leaves where it is. Lower-first
// there would send it from one bound to the other every frame.
float ClampCentre(float v, float lo, float hi) {
  if (lo > hi) return (lo + hi) / 2;
  return std::clamp(v, lo, hi);
}
}  // namespace

Vec3 MainCamera::PointerWorld() const {
  Vec2 p = world().eventSystem().PrimaryPointerPosition();
  return fixedCamera ? fixedCamera->ScreenToWorldPoint({p.x, p.y, 0}) : Vec3{p.x, p.y, 0};
}

void MainCamera::OnBeginDrag() {
  if (isDragLocked) return;
  if (world().application.isMobilePlatform && world().input.touchCount() != 1) return;
  beginTouchPosition = PointerWorld();
  beginCamPosition = transform().position();
  dragging = true;
}

void MainCamera::OnDrag() {
  if (isDragLocked || !dragging) return;
  dragDelta = PointerWorld() - beginTouchPosition;
  dragDelta.z = 0;
  transform().SetPosition(beginCamPosition - dragDelta);
}

void MainCamera::Update() {
  const Input& in = world().input;
  if (in.touchCount() != 2 || !mainCamera || !board) return;
  dragging = false;
  const Touch& t0 = in.GetTouch(0);
  const Touch& t1 = in.GetTouch(1);
  float before = Vec2::Distance(t0.position - t0.deltaPosition, t1.position - t1.deltaPosition);
  float now = Vec2::Distance(t0.position, t1.position);
  float s = mainCamera->orthographicSize;
  // Spreading the fingers (now > before) shrinks the size: zoom in about the centre.
  s += world().time.deltaTime * (before - now) * (s * pinchFactor);
  s = ClampLowFirst(s, board->minOrthographicSize, board->maxOrthographicSize);
  mainCamera->orthographicSize = s;
  if (fixedCamera) fixedCamera->orthographicSize = s;
}

void MainCamera::ZoomAt(Vec2 screenPoint, float steps) {
  if (!mainCamera || !board || steps == 0 || !isActiveAndEnabled()) return;
  const float before = mainCamera->orthographicSize;
  if (!(before > 0)) return;
  const float lo = board->minOrthographicSize, hi = board->maxOrthographicSize;
  float after = ClampLowFirst(before * std::pow(wheelStepFactor, steps), lo, hi);
  Slider* slider = board->slider;
  if (slider && slider->gameObject()->activeInHierarchy() && hi != lo) {
    // The board reads the size back from the slider every frame: set it there.
    slider->SetValue((after - hi) / (lo - hi));
    after = hi + slider->value() * (lo - hi);
  }
  if (after == before) return;
  const Vec3 pointer = mainCamera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
  const Vec3 centre = transform().position();
  const float k = after / before;
  transform().SetPosition({pointer.x - (pointer.x - centre.x) * k, pointer.y - (pointer.y - centre.y) * k, centre.z});
  mainCamera->orthographicSize = after;
  if (fixedCamera) fixedCamera->orthographicSize = after;
}

void MainCamera::Clamp() {
  if (!mainCamera || !board) return;
  float s = mainCamera->orthographicSize;
  const float half = s * mainCamera->aspect();
  Vec3 p = transform().position();
  p.x = ClampCentre(p.x, board->minX + half * (1 - coef0), board->maxX - half * (1 - coef0 - coef3));
  p.y = ClampCentre(p.y, board->minY + s * coef1, board->maxY - s * coef2);
  transform().SetPosition(p);
}

}  // namespace tesserae
