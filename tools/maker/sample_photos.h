// Three photos drawn in code, for measuring the create screen's two styles: a
// portrait (a face with soft shading, eyes and highlights), a landscape (sky, sun,
// hills, trees and a lake, with sensor noise) and a pixel-art sprite (32 × 32, eight
// colours, scaled up 8 times). Deterministic: seeded noise, same pixels every run.
#pragma once
#include <memory>

namespace tesserae {

class Texture;

class SamplePhotos {
 public:
  static std::shared_ptr<Texture> Portrait();   // 900 × 1200
  static std::shared_ptr<Texture> Landscape();  // 1600 × 1200
  static std::shared_ptr<Texture> Sprite();     // 256 × 256
};

}  // namespace tesserae
