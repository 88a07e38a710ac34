/*
 * Shifts the photo by the pointer's movement converted to its parent's units, then clamps its
 * scaled lower-left corner so that it still covers the area.
 */
#include "create/image_dragger.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"

namespace tesserae {

void ImageDragger::OnDrag(PointerEventData& eventData) {
  if (!target) return;
  // No photo shown: nothing to move.
  if (const Image* image = target->gameObject->GetComponent<Image>(); image && !image->sprite) return;
  // The pointer moves in screen pixels; the photo's position is in its parent's units.
  const Vec3 s = target->parent() ? target->parent()->lossyScale() : Vec3::One();
  // A parent flattened to zero scale would make the division below yield infinity or NaN.
  if (s.x == 0 || s.y == 0) return;
  target->anchoredPosition = target->anchoredPosition + Vec2{eventData.delta.x / s.x, eventData.delta.y / s.y};
  KeepCovering();
}

void ImageDragger::KeepCovering() {
  if (!target) return;
  const Rect r = target->rect();
  const Vec3 scale = target->localScale();
  const Vec2 size{r.width * scale.x, r.height * scale.y};
  const Vec2 pivotOffset = target->pivot * size;
  Vec2 lowerLeft = target->anchoredPosition - pivotOffset;
  // A 267-wide rect over a 200-wide area may sit from -67 to 0; a narrower one is pinned at 0.
  lowerLeft.x = std::clamp(lowerLeft.x, std::min(0.0f, coverSize.x - size.x), 0.0f);
  lowerLeft.y = std::clamp(lowerLeft.y, std::min(0.0f, coverSize.y - size.y), 0.0f);
  target->anchoredPosition = lowerLeft + pivotOffset;
}

}  // namespace tesserae
