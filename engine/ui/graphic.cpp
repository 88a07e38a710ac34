/*
 * Works out where a graphic catches the pointer and what the CanvasGroups over it allow. The group
 * queries walk from the graphic's own object up to the root, passing over disabled groups: alphas
 * multiply, while a single refusing group is enough to refuse.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"

namespace tesserae {

Canvas* Graphic::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

Rect Graphic::RaycastRect() const {
  Rect r = transform().WorldRect();
  const RectInsets& in = raycastPadding;
  const bool padded = in.left != 0 || in.bottom != 0 || in.right != 0 || in.top != 0;
  if (!padded && minRaycastSize.x <= 0 && minRaycastSize.y <= 0) return r;
  const Vec3 s = transform().lossyScale();
  const float sx = std::fabs(s.x), sy = std::fabs(s.y);
  // Insets come before the least size, so the least size has the last word. At scale 2, a width of
  // 40 with side insets of -5 becomes 60, and a least size of 44 then makes it 88, 14 more on each
  // side.
  if (padded)
    r = {r.x + in.left * sx, r.y + in.bottom * sy, std::max(0.0f, r.width - (in.left + in.right) * sx),
         std::max(0.0f, r.height - (in.bottom + in.top) * sy)};
  const float w = std::max(r.width, minRaycastSize.x * sx), h = std::max(r.height, minRaycastSize.y * sy);
  return {r.x - (w - r.width) / 2, r.y - (h - r.height) / 2, w, h};
}

bool Graphic::Raycast(Vec2 p) const { return RaycastRect().Contains(p); }

float Graphic::GroupAlpha() const {
  float a = 1;
  for (const GameObject* o = gameObject(); o; o = o->parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) a *= g->alpha;
  return a;
}

bool Graphic::BlocksRaycasts() const {
  for (const GameObject* o = gameObject(); o; o = o->parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled() && !g->blocksRaycasts) return false;
  return true;
}

bool Graphic::GroupInteractable() const {
  for (const GameObject* o = gameObject(); o; o = o->parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
  return true;
}

}  // namespace tesserae
