#include "engine/ui/rounded_rect.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/sprite.h"
#include "engine/texture.h"

namespace tesserae {

namespace {

// Signed distance from p to a rounded rectangle [x0, x1] × [y0, y1] of corner radius r.
float RoundedDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
  const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

std::shared_ptr<Sprite> Rasterise(int radius, int depth, Relief relief) {
  constexpr int kSamples = 4;
  constexpr float kShadowAlpha = 0.28f;
  const int w = 2 * radius + 2, h = 2 * radius + 2 * depth + 2;
  // y down here: the body's top and bottom edges.
  const float top = relief == Relief::Pressed ? static_cast<float>(depth) : 0;
  const float bottom = relief == Relief::Flat ? static_cast<float>(h) : top + static_cast<float>(h - depth);
  const float r = static_cast<float>(radius), d = static_cast<float>(std::max(depth, 1));
  auto texture = Texture::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float body = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const float px = x + (sx + 0.5f) / kSamples, py = y + (sy + 0.5f) / kSamples;
          body += RoundedDistance(px, py, 0, top, static_cast<float>(w), bottom, r) <= 0 ? 1 : 0;
        }
      body /= kSamples * kSamples;
      float shadow = 0;
      if (relief == Relief::Raised && depth > 0) {
        // The body's outline moved down by the depth, fading out over the depth.
        const float dist = RoundedDistance(x + 0.5f, y + 0.5f, 0, top + d, static_cast<float>(w), bottom + d, r);
        shadow = kShadowAlpha * std::clamp(0.5f - dist / d, 0.0f, 1.0f);
      }
      // The body over its shadow: white over black.
      const float a = body + shadow * (1 - body);
      if (a <= 0) continue;
      const float white = body / a;
      texture->SetPixel(x, h - 1 - y, {white, white, white, a});
    }
  auto sprite = Sprite::Create(texture);
  if (!sprite) return nullptr;
  const float edge = static_cast<float>(radius + depth);
  sprite->border = {r, edge, r, edge};
  sprite->name = "rounded";
  return sprite;
}

}  // namespace

std::shared_ptr<Sprite> rounded::Sprite(float radius, float depth, Relief relief, float pixelRatio) {
  const float ratio = std::clamp(std::isfinite(pixelRatio) ? pixelRatio : 1.0f, 0.5f, 8.0f);
  const int r = std::clamp(static_cast<int>(std::lround(radius * ratio)), 1, 256);
  const int d = std::clamp(static_cast<int>(std::lround(depth * ratio)), 0, 64);
  static std::map<std::tuple<int, int, Relief>, std::shared_ptr<tesserae::Sprite>> cache;
  auto& slot = cache[{r, d, relief}];
  if (!slot) slot = Rasterise(r, d, relief);
  return slot;
}

}  // namespace tesserae
