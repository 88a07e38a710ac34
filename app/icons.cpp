/*
 * Draws the icon set in code and puts it on screen. Inside decides whether one point of the
 * 24-unit grid is ink, composing each shape from strokes, rings, circles and polygons. Sprite
 * samples Inside over a grid of pixels, turns coverage into alpha and caches the result by icon
 * and size. AddIcon works out how many pixels an object covers on this screen and gives it an
 * image of the matching sprite.
 */
#include "app/icons.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/world.h"

namespace tesserae {

namespace {

struct P {
  float x, y;
};

// Projects p onto the line through a and b, then clamps t to the segment, so past an end the
// distance is to that end point; this rounds stroke ends and joins. With a (12, 15), b (12, 3.5)
// and p (12, 2.5), t is about 1.09, clamped to 1, and the distance is 1. Coinciding ends give t =
// 0 instead of a division by zero.
float SegmentDistance(P p, P a, P b) {
  const float abx = b.x - a.x, aby = b.y - a.y, apx = p.x - a.x, apy = p.y - a.y;
  const float len2 = abx * abx + aby * aby;
  const float t = len2 > 0 ? std::clamp((apx * abx + apy * aby) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(p.x - (a.x + abx * t), p.y - (a.y + aby * t));
}

// The path is open: a closed outline must repeat its first point at the end, as the print icon's
// sheet does.
template <size_t N>
bool OnStroke(P p, const P (&points)[N], float width) {
  for (size_t i = 0; i + 1 < N; ++i)
    if (SegmentDistance(p, points[i], points[i + 1]) <= width / 2) return true;
  return false;
}

// Flips `in` at each edge that a ray from p towards greater x crosses, so an odd count means
// inside; the last point joins back to the first. The y test skips level edges, which keeps the
// divisor from being zero.
template <size_t N>
bool InPolygon(P p, const P (&v)[N]) {
  bool in = false;
  for (size_t i = 0, j = N - 1; i < N; j = i++)
    if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      in = !in;
  return in;
}

bool OnRing(P p, P c, float r, float width) { return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r) <= width / 2; }
bool InCircle(P p, P c, float r) { return std::hypot(p.x - c.x, p.y - c.y) <= r; }

constexpr float kStroke = 2.4f;

}  // namespace

bool icons::Inside(Icon icon, float x, float y) {
  const P p{x, y};
  switch (icon) {
    case Icon::Back: {
      const P chevron[] = {{15, 4.5f}, {7.5f, 12}, {15, 19.5f}};
      return OnStroke(p, chevron, 3);
    }
    case Icon::Forward:
      return Inside(Icon::Back, 24 - x, y);
    case Icon::Find: {
      const P handle[] = {{15, 15}, {20.5f, 20.5f}};
      return OnRing(p, {10.5f, 10.5f}, 6, kStroke) || OnStroke(p, handle, 3.2f);
    }
    case Icon::Print: {
      const P body[] = {{7, 16}, {4, 16}, {4, 9}, {20, 9}, {20, 16}, {17, 16}};
      const P top[] = {{7, 9}, {7, 4}, {17, 4}, {17, 9}};
      const P sheet[] = {{7, 13}, {7, 20}, {17, 20}, {17, 13}, {7, 13}};
      return OnStroke(p, body, kStroke) || OnStroke(p, top, kStroke) || OnStroke(p, sheet, kStroke);
    }
    // The triangle's lower corners lie about 5.57 from the circle's centre, just within its radius
    // of 5.6, so the two shapes merge without a notch.
    case Icon::Fill: {
      const P drop[] = {{12, 3}, {17.2f, 12.5f}, {6.8f, 12.5f}};
      return InPolygon(p, drop) || InCircle(p, {12, 14.5f}, 5.6f);
    }
    case Icon::Settings: {
      const float dx = x - 12, dy = y - 12, r = std::hypot(dx, dy);
      // The cosine of eight times the angle peaks eight times a turn, which makes eight teeth. At
      // angle 0 it is 1 and ink reaches 10.5; at 22.5 degrees it is -1 and ink stops at 8.2.
      const float tooth = std::cos(8 * std::atan2(dy, dx)) > 0.2f ? 10.5f : 8.2f;
      return r <= tooth && r >= 3.6f;
    }
    case Icon::Share: {
      const P box[] = {{8.5f, 10}, {5, 10}, {5, 20.5f}, {19, 20.5f}, {19, 10}, {15.5f, 10}};
      const P shaft[] = {{12, 15}, {12, 3.5f}};
      const P head[] = {{8, 7.5f}, {12, 3.5f}, {16, 7.5f}};
      return OnStroke(p, box, kStroke) || OnStroke(p, shaft, kStroke) || OnStroke(p, head, kStroke);
    }
    case Icon::Watch: {
      const P play[] = {{10, 7.5f}, {16.5f, 12}, {10, 16.5f}};
      return OnRing(p, {12, 12}, 9.5f, 2.2f) || InPolygon(p, play);
    }
    case Icon::Download: {
      const P shaft[] = {{12, 3.5f}, {12, 15}};
      const P head[] = {{7.5f, 10.5f}, {12, 15}, {16.5f, 10.5f}};
      const P tray[] = {{4.5f, 16.5f}, {4.5f, 20}, {19.5f, 20}, {19.5f, 16.5f}};
      return OnStroke(p, shaft, kStroke) || OnStroke(p, head, kStroke) || OnStroke(p, tray, kStroke);
    }
    case Icon::Map: {
      // A map folded in three, a spot marked on it.
      const P outline[] = {{3.5f, 6}, {9, 4},  {15, 6},    {20.5f, 4}, {20.5f, 18},
                           {15, 20},  {9, 18}, {3.5f, 20}, {3.5f, 6}};
      const P fold1[] = {{9, 4}, {9, 18}};
      const P fold2[] = {{15, 6}, {15, 20}};
      return OnStroke(p, outline, 2) || OnStroke(p, fold1, 1.6f) || OnStroke(p, fold2, 1.6f) ||
             InCircle(p, {12, 11}, 2.6f);
    }
  }
  return false;
}

std::shared_ptr<Sprite> icons::Sprite(Icon icon, int pixels) {
  // Clamped before the lookup, so requests for 1024 and 2000 pixels share one entry.
  pixels = std::clamp(pixels, 8, 1024);
  // Inside this function the plain name Sprite finds the function itself, so the class needs its
  // namespace here.
  static std::map<std::pair<Icon, int>, std::shared_ptr<tesserae::Sprite>> cache;
  auto& cached = cache[{icon, pixels}];
  if (cached) return cached;
  constexpr int kSamples = 4;
  auto texture = Texture::Create(pixels, pixels);
  const float unit = 24.0f / static_cast<float>(pixels);
  for (int row = 0; row < pixels; ++row)
    for (int col = 0; col < pixels; ++col) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const float x = (static_cast<float>(col) + (sx + 0.5f) / kSamples) * unit;
          const float y = (static_cast<float>(row) + (sy + 0.5f) / kSamples) * unit;  // y down
          if (Inside(icon, x, y)) ++hits;
        }
      // Alpha is the share of the 16 samples that hit, so 4 hits give 0.25. A pixel without hits
      // stays as Texture::Create left it.
      if (hits == 0) continue;
      // The texture's row 0 is its bottom.
      texture->SetPixel(col, pixels - 1 - row, {1, 1, 1, static_cast<float>(hits) / (kSamples * kSamples)});
    }
  texture->filterMode = FilterMode::Bilinear;
  cached = Sprite::Create(texture);
  return cached;
}

Image* AddIcon(GameObject* o, Icon icon, Color tint) {
  // Pixels a canvas unit on this screen: the rect's size on screen, at least 16.
  const Screen& screen = o->world().screen;
  const float scale = CanvasScaler::ComputeScaleFactor(
      {static_cast<float>(screen.width), static_cast<float>(screen.height)}, {1080, 1920}, 1, screen.pixelRatio, 3);
  // Read once, so the rect needs its size before the call, and resizing it later doesn't redraw
  // the icon.
  const Vec2 size = o->transform().sizeDelta;
  const int pixels = static_cast<int>(std::ceil(std::max(size.x, size.y) * scale));
  auto* image = o->AddComponent<Image>();
  image->sprite = icons::Sprite(icon, std::max(16, pixels));
  image->color = tint;
  image->raycastTarget = false;
  image->preserveAspect = true;
  return image;
}

}  // namespace tesserae
