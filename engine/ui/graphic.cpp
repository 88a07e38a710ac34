/*
 * Each answer walks from the graphic's own object up to the root and asks the enabled CanvasGroup
 * on each object: alphas multiply, and a single refusing group makes the boolean answers false.
 */
#include "engine/ui/graphic.h"

#include "engine/game_object.h"

namespace tesserae {

Canvas* Graphic::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

bool Graphic::Raycast(Vec2 p) const { return transform().WorldRect().Contains(p); }

float Graphic::GroupAlpha() const {
  float a = 1;
  // A group beside the graphic counts too; 0.5 here under 0.5 above gives 0.25.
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
