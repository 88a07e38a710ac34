// A component that draws its own geometry or text through a camera, for content that
// is cheaper to generate for the view than to keep as scene objects: the board's
// tile numbers, for example, are emitted only for the tiles a camera sees.
//
// The draw list builder finds every active, enabled component that implements this,
// sorts it among the world renderers by DrawSortingOrder (higher on top; ties keep
// hierarchy order) and calls AppendDraw once for each camera pass it takes part in.
#pragma once
#include "engine/math.h"

namespace tesserae {

class Camera;
class DrawListBuilder;

class IDrawSource {
 public:
  virtual ~IDrawSource() = default;
  virtual int DrawSortingOrder() const = 0;
  // `worldView` is the camera's view in world units. Add through the builder's world
  // helpers (AddWorldText, AddWorldQuad), which place things for this camera.
  virtual void AppendDraw(DrawListBuilder& builder, const Camera& camera, Rect worldView) = 0;
};

}  // namespace tesserae
