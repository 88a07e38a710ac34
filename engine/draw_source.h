// A component that draws its own geometry or text through a camera, for content that
// is cheaper to generate for the view than to keep as scene objects: the board's
// tile numbers, for example, are emitted only for the tiles a camera sees.
//
// The draw list builder finds every active, enabled component that implements this,
// sorts it among the world renderers by DrawSortingOrder (higher on top; ties keep
// hierarchy order) and calls AppendDraw once for each camera pass it takes part in.
#pragma once
#include <bit>
#include <cstdint>

#include "engine/math.h"

namespace tesserae {

class Camera;
class DrawListBuilder;

// Folds a value into a draw version (or a pass signature).
constexpr uint64_t MixVersion(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
inline uint64_t MixVersion(uint64_t h, float v) { return MixVersion(h, uint64_t{std::bit_cast<uint32_t>(v)}); }

class IDrawSource {
 public:
  virtual ~IDrawSource() = default;
  virtual int DrawSortingOrder() const = 0;
  // `worldView` is the camera's view in world units. Add through the builder's world
  // helpers (AddWorldText, AddWorldQuad), which place things for this camera.
  virtual void AppendDraw(DrawListBuilder& builder, const Camera& camera, Rect worldView) = 0;
  // A number that changes whenever what AppendDraw adds for this camera pass would
  // change (the view aside: the builder compares that itself), so that a pass where
  // nothing changed keeps last frame's list. 0 means unknown: drawn every frame.
  virtual uint64_t DrawVersion(const DrawListBuilder& builder) const {
    (void)builder;
    return 0;
  }
};

}  // namespace tesserae
