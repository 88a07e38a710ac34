// A rectangle drawn on a canvas: a sprite stretched over the rect, or a plain colour
// quad when there is no sprite.
//
// Implements: simple, sliced and filled images (the fill settings are stored for the
// renderer; nothing here cuts the quad), preserve-aspect fitting, native size, and a
// tint that a Button or Slider multiplies over `color` without touching it. Sliced:
// the sprite's border texels stay at `borderScale` screen pixels each (shrunk where
// the rect is smaller than the borders), the middle stretches, as nine quads.
// Lacks: tiled images, alpha hit testing (the whole rect catches the pointer),
// materials, masking.
#pragma once
#include <memory>

#include "engine/math.h"
#include "engine/sprite.h"
#include "engine/ui/graphic.h"

namespace tesserae {

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  std::shared_ptr<Sprite> sprite;  // null: a plain quad of `color`
  bool preserveAspect = false;
  Type type = Type::Simple;
  float borderScale = 1;  // sliced: screen pixels a border texel covers
  FillMethod fillMethod = FillMethod::Radial360;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
  // 2 top, 3 left (the edge the fill starts from).
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1;  // 0..1, read clamped

  // Set by the selectable that targets this image; 1,1,1,1 otherwise.
  Color tint{1, 1, 1, 1};

  // What the renderer draws with: color × tint, alpha also × the CanvasGroups above.
  Color DrawColor() const;
  // Where the renderer draws, in world space (screen pixels on a scaled canvas): the
  // rect, or with preserveAspect the largest rect of the sprite's aspect inside it,
  // placed by the pivot as a UI engine does.
  Rect DrawingRect() const;
  float ClampedFillAmount() const { return Clamp01(fillAmount); }

  // Size the rect to the sprite's pixels (at the canvas's 100 pixels a unit); the
  // anchors collapse to anchorMin so sizeDelta is the size. No sprite: no change.
  void SetNativeSize();
};

}  // namespace tesserae
