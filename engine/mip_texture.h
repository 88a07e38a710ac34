// A texture and its chain of halved levels, each texel the area average of the four
// texels below it (colour weighted by alpha), so that a picture drawn small shows
// the picture rather than a sample of its pixels. Point-sampled at every level: pick
// the level whose texels are at least a screen pixel (LevelFor) and nothing aliases.
//
// Level 0 is width × height; level k is ceil(width / 2^k) × ceil(height / 2^k), down
// to 1 × 1; texels past a level-0 edge count as transparent. A Set rewrites one
// level-0 texel and the one texel above it in each level: O(levels). Memory: 4/3 of
// level 0. Levels are shared textures, so a draw list can keep them alive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/texture.h"

namespace tesserae {

class MipTexture {
 public:
  // Level 0 reshaped to width × height, transparent, for the caller to fill (bottom
  // row first); then BuildLevels makes every level above from it. The memory of an
  // earlier picture is reused, so opening pictures of one size again allocates nothing.
  // With `overwrite` (the caller writes every texel) a level 0 of that size keeps its
  // old pixels instead of being cleared first.
  std::vector<Color32>& Begin(int width, int height, bool overwrite = false);
  // Every level from `from` up, each from the one below.
  void BuildLevels(int from = 1);
  // Level 1's texels above level-0 texels (x0, y0) to (x1, y1), exclusive, x0 and y0
  // even: for a caller that writes level 0 by blocks, while a block is in the cache
  // (then BuildLevels(2)).
  void BuildFirstLevelIn(int x0, int y0, int x1, int y1);
  // Every level at the size for width × height, all transparent.
  void Reset(int width, int height);
  // Drops the levels' pixels (the textures stay, empty).
  void Clear();

  int width() const { return levels_.empty() ? 0 : levels_[0]->width(); }
  int height() const { return levels_.empty() ? 0 : levels_[0]->height(); }
  int levelCount() const { return static_cast<int>(levels_.size()); }
  const std::shared_ptr<Texture>& level(int k) const { return levels_[static_cast<size_t>(k)]; }
  Color32 Get(int x, int y) const { return levels_.empty() ? Color32{} : levels_[0]->GetPixel32(x, y); }
  // Level 0's pixels for many writes at once (the whole texture counts as changed);
  // BuildLevels after.
  std::vector<Color32>& MutableBase() { return levels_[0]->MutablePixels(); }
  // One level-0 texel, and the chain above it. Out-of-range writes are ignored.
  void Set(int x, int y, Color32 c);
  // Asks the cache for the texels a Set at (x, y) reads and writes. In a big picture
  // each level's are a miss of their own: asked for all at once, for every texture a
  // change touches, the waits overlap instead of adding up.
  void Prefetch(int x, int y) const;
  // Many level-0 texels, as Set one by one would leave every level, but each texel
  // above is averaged once however many below it changed: for bulk changes (a fill's
  // frame, a new highlight). The textures' changed regions are the span of the writes.
  struct Write {
    int x, y;
    Color32 c;
  };
  void SetMany(std::span<const Write> writes);
  // Texels x to x + length - 1 of row y.
  struct Run {
    int x, y, length;
  };
  // SetMany with one colour for every texel of the runs (a fill's frame, by rows).
  void SetRuns(std::span<const Run> runs, Color32 c);
  size_t Bytes() const;

  // The finest level whose texels cover at least one screen pixel, for a level-0
  // texel of `pixelsPerTexel` screen pixels.
  static int LevelFor(float pixelsPerTexel, int levelCount);
  // The area average of four texels (a, b, c, d), alpha weighted.
  static Color32 Average(Color32 a, Color32 b, Color32 c, Color32 d) {
    const uint32_t sa = uint32_t{a.a} + b.a + c.a + d.a;
    if (sa == 0) return {};
    if (sa == 4 * 255) {  // all opaque: the plain mean, which the weighted one comes to
      return {Mean(a.r, b.r, c.r, d.r), Mean(a.g, b.g, c.g, d.g), Mean(a.b, b.b, c.b, d.b), 255};
    }
    return Weighted(a, b, c, d, sa);
  }

 private:
  static uint8_t Mean(uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
    return static_cast<uint8_t>((p + q + r + s + 2) / 4);
  }
  static Color32 Weighted(Color32 a, Color32 b, Color32 c, Color32 d, uint32_t sa);
  // Level k's texels (x0, y0) to (x1, y1), exclusive, from level k - 1.
  void BuildLevel(size_t k, int x0, int y0, int x1, int y1);
  // Average of each four texels of rows r0 and r1 (the texels at 2x, 2x + 1 of each)
  // into out[x], for x below count.
  static void AverageRow(const Color32* r0, const Color32* r1, Color32* out, int count);
  // SetMany's bitmaps at the levels' sizes / the marked texels within (x0, y0) -
  // (x1, y1) of level 1 averaged again, and every level above, clearing the marks.
  void PrepareMarks();
  void UpdateMarked(int x0, int y0, int x1, int y1);
  // SetMany's marks of the texels to average again, a bitmap a level (rows of 64-bit
  // words), all clear between calls; kept, as fresh ones a frame were fresh pages.
  std::vector<std::vector<uint64_t>> dirty_;
  std::vector<std::shared_ptr<Texture>> levels_;
};

}  // namespace tesserae
