// A pattern for each number, so a picture never tells its numbers apart by colour alone:
// 8 × 8 masks drawn faintly on a number's unpainted tiles, on its palette button and on
// the printable sheet. Hatches come first (they read at any tile size), then glyphs.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/math.h"

namespace tesserae {

class Texture;

class TilePatterns {
 public:
  static constexpr int kSize = 8;
  static constexpr int kCount = 48;
  // Any two patterns differ in at least this many of their 64 cells.
  static constexpr int kMinDistance = 8;

  // Bit (y * 8 + x) set where the pattern of `number` (1-based; wraps after kCount) is
  // drawn; y = 0 is the tile's top row.
  static uint64_t Mask(int number);
  static bool At(uint64_t mask, int x, int y) { return (mask >> (y * kSize + x)) & 1u; }

  // Every pattern in one texture (point filtered, white where drawn, clear elsewhere):
  // kAtlasColumns a row, kSize texels each; made once.
  static constexpr int kAtlasColumns = 8;
  static const std::shared_ptr<Texture>& Atlas();
  // The pattern of `number` in the atlas, as a uv rectangle with v = 0 at the top.
  static Rect AtlasUv(int number);
};

}  // namespace tesserae
