// What a renderer backend provides. The engine builds the frame's draw lists; a
// backend turns them into pixels (or, headless, into nothing or an offscreen image).
#pragma once
#include <memory>

namespace tesserae {

class World;
class Texture;

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void Render(World& world) = 0;
  // The last rendered frame, if this backend keeps one.
  virtual std::shared_ptr<Texture> ReadPixels() { return nullptr; }
};

}  // namespace tesserae
