// A rectangle of a texture placed in the world: `rect` in texture pixels (y up,
// like the texture), `pivot` the point of the rect at the object's position, as a
// fraction of its size. The sprite shares its texture; it owns nothing else.
#pragma once
#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/texture.h"

namespace tesserae {

class Sprite {
 public:
  std::shared_ptr<Texture> texture;
  Rect rect;
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  std::string name;

  // Null, and logged, when the texture is null, `rect` is not inside it or
  // pixelsPerUnit is not a positive number.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100);
  // The whole texture, centred pivot, 100 pixels per unit.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);

  // Size in world units: rect size / pixelsPerUnit.
  Vec2 worldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
  // The quad it covers in its object's local space, pivot at the origin.
  Rect localBounds() const;
};

}  // namespace tesserae
