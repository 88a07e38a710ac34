/*
 * Enlarges a picture by one factor taken from its shorter side: 300 × 200 gives 1024 / 200 = 5,
 * hence 1500 × 1000.
 */
#include "services/clean_picture.h"

#include "engine/texture.h"

namespace tesserae {

std::shared_ptr<Texture> CleanPicture::Upscaled(const Texture& color) {
  if (color.empty()) return nullptr;
  const int s = Scale(std::min(color.width(), color.height()));
  auto out = std::make_shared<Texture>(color.ResizeNearest(color.width() * s, color.height() * s));
  out->filterMode = FilterMode::Point;
  return out;
}

}  // namespace tesserae
