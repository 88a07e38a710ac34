#include "engine/sprite.h"

#include <cmath>
#include <utility>

#include "engine/log.h"

namespace tesserae {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot, float pixelsPerUnit) {
  if (!texture) {
    Log::Error("Sprite not made: no texture");
    return nullptr;
  }
  const bool finite =
      std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
  const bool inside = finite && rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 &&
                      rect.xMax() <= static_cast<float>(texture->width()) &&
                      rect.yMax() <= static_cast<float>(texture->height());
  if (!inside) {
    Log::Error("Sprite not made: rect (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
               std::to_string(rect.width) + ", " + std::to_string(rect.height) + ") is outside the " +
               std::to_string(texture->width()) + " x " + std::to_string(texture->height()) + " texture");
    return nullptr;
  }
  if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) {
    Log::Error("Sprite not made: pixels per unit must be positive, got " + std::to_string(pixelsPerUnit));
    return nullptr;
  }
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = std::move(texture);
  sprite->rect = rect;
  sprite->pivot = pivot;
  sprite->pixelsPerUnit = pixelsPerUnit;
  return sprite;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
  if (!texture) return Create(nullptr, Rect{});
  const Rect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return Create(std::move(texture), whole);
}

Rect Sprite::localBounds() const {
  const Vec2 size = worldSize();
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

}  // namespace tesserae
