#include "engine/ui/rounded_rect.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>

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

struct Shape {
  int radius = 0, depth = 0, margin = 0, rim = 0;  // texels; rim 0: the whole body
  int width = 0, height = 0;                       // texels, when drawn whole
  Relief relief = Relief::Flat;
  auto operator<=>(const Shape&) const = default;
};

std::shared_ptr<Sprite> Rasterise(const Shape& s) {
  constexpr int kSamples = 4;
  constexpr float kShadowAlpha = 0.28f;
  const int radius = s.radius, depth = s.depth, m = s.margin;
  const Relief relief = s.relief;
  // An outline is drawn whole at its own size (a sliced one's clear middle is not
  // kept clear by every renderer); a body is drawn sliced, its middle a texel or two.
  const int w = s.width > 0 ? s.width : 2 * (radius + m) + 2;
  const int h = s.height > 0 ? s.height : 2 * (radius + m) + 2 * depth + 2;
  // y down here: the body's edges.
  const float x0 = static_cast<float>(m), x1 = static_cast<float>(w - m);
  const float top = static_cast<float>(m) + (relief == Relief::Pressed ? static_cast<float>(depth) : 0);
  const float bottom = relief == Relief::Flat ? static_cast<float>(h - m) : top + static_cast<float>(h - 2 * m - depth);
  const float r = static_cast<float>(radius), d = static_cast<float>(std::max(depth, 1));
  const float rim = static_cast<float>(s.rim);
  auto texture = Texture::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float body = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const float px = x + (sx + 0.5f) / kSamples, py = y + (sy + 0.5f) / kSamples;
          const float dist = RoundedDistance(px, py, x0, top, x1, bottom, r);
          body += dist <= 0 && (rim <= 0 || dist > -rim) ? 1 : 0;
        }
      body /= kSamples * kSamples;
      float shadow = 0;
      if (relief == Relief::Raised && depth > 0) {
        // The body's outline moved down by the depth, fading out over the depth.
        const float dist = RoundedDistance(x + 0.5f, y + 0.5f, x0, top + d, x1, bottom + d, r);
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
  const float side = static_cast<float>(radius + m), edge = static_cast<float>(radius + m + depth);
  if (s.width <= 0) sprite->border = {side, edge, side, edge};
  sprite->name = s.rim > 0 ? "rounded_outline" : "rounded";
  return sprite;
}

int Texels(float cssPx, float ratio, int least, int most) {
  return std::clamp(static_cast<int>(std::lround(cssPx * ratio)), least, most);
}

float SaneRatio(float pixelRatio) { return std::clamp(std::isfinite(pixelRatio) ? pixelRatio : 1.0f, 0.5f, 8.0f); }

std::shared_ptr<Sprite> Cached(const Shape& shape) {
  static std::map<Shape, std::shared_ptr<tesserae::Sprite>> cache;
  auto& slot = cache[shape];
  if (!slot) slot = Rasterise(shape);
  return slot;
}

}  // namespace

std::shared_ptr<Sprite> rounded::Sprite(float radius, float depth, Relief relief, float pixelRatio, float margin) {
  const float ratio = SaneRatio(pixelRatio);
  return Cached(
      {Texels(radius, ratio, 1, 256), Texels(depth, ratio, 0, 64), Texels(margin, ratio, 0, 64), 0, 0, 0, relief});
}

std::shared_ptr<Sprite> rounded::Outline(Vec2 pixels, float radius, float width, float margin, float pixelRatio) {
  const float ratio = SaneRatio(pixelRatio);
  auto texels = [](float v) {
    return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, 1.0f, 4096.0f))) : 1;
  };
  const int w = texels(pixels.x), h = texels(pixels.y);
  const int m = Texels(margin, ratio, 0, std::min(w, h) / 4);
  const int r = std::min(Texels(radius, ratio, 1, 256), std::min(w, h) / 2 - m);
  return Cached({std::max(r, 0), 0, m, Texels(width, ratio, 1, 256), w, h, Relief::Flat});
}

}  // namespace tesserae
