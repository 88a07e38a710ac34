// The finished picture alone, for sharing: its own pixels enlarged by a whole factor
// so every tile stays a crisp square, with no interface or banner. Transparent pixels
// stay transparent.
#pragma once
#include <algorithm>
#include <memory>

namespace tesserae {

class Texture;

class CleanPicture {
 public:
  // Pictures are enlarged to at least this edge where a whole factor allows.
  static constexpr int kTargetSide = 1024;

  static int Scale(int size) { return size <= 0 ? 1 : std::max(1, kTargetSide / size); }
  // Null for an empty picture.
  static std::shared_ptr<Texture> Upscaled(const Texture& color);
};

}  // namespace tesserae
