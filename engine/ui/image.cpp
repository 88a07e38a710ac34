/*
 * Works out the colour and rect an image is drawn with, afresh on each call, and can resize the
 * object to suit its sprite. Only SetNativeSize changes anything, and what it writes is the
 * transform.
 */
#include "engine/ui/image.h"

#include "engine/game_object.h"
#include "engine/ui/canvas_scaler.h"

namespace tesserae {

Color Image::DrawColor() const {
  return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * GroupAlpha()};
}

Rect Image::DrawingRect() const {
  Rect r = transform().WorldRect();
  if (!preserveAspect || !sprite || sprite->rect.width <= 0 || sprite->rect.height <= 0 || r.width <= 0 ||
      r.height <= 0)
    return r;
  float spriteAspect = sprite->rect.width / sprite->rect.height;
  float rectAspect = r.width / r.height;
  Vec2 pivot = transform().pivot;
  // The side that fits tightly is kept and the other shrinks: a 200 by 100 sprite in a 100 by 100
  // rect gets height 50, and a pivot y of 0.5 moves it up by 25.
  if (spriteAspect > rectAspect) {
    float h = r.width / spriteAspect;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  } else {
    float w = r.height * spriteAspect;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  }
  return r;
}

void Image::SetNativeSize() {
  if (!sprite || sprite->pixelsPerUnit <= 0) return;
  float canvasPixelsPerUnit = 100;
  if (auto* scaler = gameObject()->GetComponentInParent<CanvasScaler>(); scaler && scaler->referencePixelsPerUnit > 0)
    canvasPixelsPerUnit = scaler->referencePixelsPerUnit;
  // A sprite at 50 pixels per unit on a canvas at 100 doubles in size.
  float unitsPerPixel = canvasPixelsPerUnit / sprite->pixelsPerUnit;
  Transform& t = transform();
  t.anchorMax = t.anchorMin;
  t.sizeDelta = {sprite->rect.width * unitsPerPixel, sprite->rect.height * unitsPerPixel};
}

}  // namespace tesserae
