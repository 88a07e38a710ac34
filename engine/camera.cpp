/*
 * Converts between screen pixels and world units for a view centred on the object's position. Both
 * directions take the half-width as orthographicSize times aspect(), so they undo each other.
 * Camera and screen are read afresh on each call; only a ToScreen keeps a snapshot.
 */
#include "engine/camera.h"

#include "engine/game_object.h"
#include "engine/world.h"

namespace tesserae {

float Camera::aspect() const {
  if (fixedAspect > 0) return fixedAspect;
  const Screen& s = world().screen;
  return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const Screen& s = world().screen;
  Vec3 c = transform().position();
  // On an 800 by 600 screen with size 3, pixel x 800 gives nx 1, 4 units right of the centre; a
  // zero width gives the centre.
  float nx = s.width > 0 ? screen.x / s.width * 2 - 1 : 0;
  float ny = s.height > 0 ? screen.y / s.height * 2 - 1 : 0;
  return {c.x + nx * orthographicSize * aspect(), c.y + ny * orthographicSize, screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 p) const { return WorldToScreen()(p); }

Camera::ToScreen Camera::WorldToScreen() const {
  const Screen& s = world().screen;
  return {transform().position(), orthographicSize * aspect(), orthographicSize, static_cast<float>(s.width),
          static_cast<float>(s.height)};
}

Rect Camera::ViewRect() const {
  Vec3 c = transform().position();
  float hw = orthographicSize * aspect();
  return {c.x - hw, c.y - orthographicSize, 2 * hw, 2 * orthographicSize};
}

}  // namespace tesserae
