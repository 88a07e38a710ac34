// Anything drawn on a canvas: it has a colour and can catch the pointer. A canvas is
// a root (or nested) UI object drawn over the world, ordered by sortingOrder.
#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  // Screen-space canvases have their root sized to the screen by a CanvasScaler.
};

// Lets a subtree stop catching the pointer or fade as a whole (dialogs, overlays).
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Insets of an area from a rect's edges, in the rect's own units.
struct RectInsets {
  float left = 0, bottom = 0, right = 0, top = 0;
  static constexpr RectInsets All(float v) { return {v, v, v, v}; }
};

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  // The area that catches the pointer, inset from the rect; negative insets reach
  // past what is drawn, so a small control keeps a finger-sized touch area.
  RectInsets raycastPadding;
  // The least size of that area, in the rect's own units, grown about its centre.
  Vec2 minRaycastSize{0, 0};
  // That area in screen pixels.
  Rect RaycastRect() const;
  // The canvas this graphic draws on (nearest in the parents), or null.
  Canvas* canvas() const;
  // Whether a point in screen pixels hits it (its world rect, by default).
  virtual bool Raycast(Vec2 screenPoint) const;
  // Combined alpha of the CanvasGroups above; 0 hides, and a non-blocking group
  // lets the pointer through.
  float GroupAlpha() const;
  bool BlocksRaycasts() const;
  bool GroupInteractable() const;
};

}  // namespace tesserae
