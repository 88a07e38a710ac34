// A rectangle of a texture placed in the world: `rect` in texture pixels (y up,
// like the texture), `pivot` the point of the rect at the object's position, as a
// fraction of its size. The sprite shares its texture; it owns nothing else.
#pragma once
#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/texture.h"

namespace tesserae {

// Texels at each edge of a sprite that a sliced image keeps at their own size.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

class Sprite {
 public:
  std::shared_ptr<Texture> texture;
  Rect rect;
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  SpriteBorder border;  // for sliced drawing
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
