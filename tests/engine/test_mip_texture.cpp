/*
 * Tests a chain of textures in which each level averages two-by-two groups of the one below, down
 * to one texel. Level 0 is filled through Begin, then BuildLevels derives the rest. The partial
 * updates (Set, SetMany, SetRuns and building level 1 in blocks) are each held against a slower
 * reference, either a full rebuild or texel-by-texel writes, and must match it exactly. Random
 * contents come from fixed seeds, so a failure repeats.
 */
#include "engine/mip_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace tesserae {
namespace {

// The same size and seed give the same pixels, so separate calls can fill several textures alike.
// Transparent texels keep their random colour, which would show up in an average that forgot to
// weight by alpha.
std::vector<Color32> RandomPixels(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Color32> p(static_cast<size_t>(w) * h);
  for (Color32& c : p) {
    uint32_t v = rng();
    // A quarter transparent, to exercise the alpha weighting.
    c = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
         static_cast<uint8_t>((v >> 24) < 64 ? 0 : 255)};
  }
  return p;
}

// The pixels, w * h of them row by row, must be in place between Begin and BuildLevels, since the
// upper levels are computed from them.
void BuildFrom(MipTexture& mip, int w, int h, const std::vector<Color32>& pixels) {
  mip.Begin(w, h) = pixels;
  mip.BuildLevels();
}

// Each side goes from n to (n + 1) / 2, so 5 gives 3, 2, 1 and 3 gives 2, 1; the shorter side then
// stays at 1 until the longer one gets there.
TEST(MipTextureTest, LevelsHalveRoundingUpDownToOneTexel) {
  MipTexture mip;
  BuildFrom(mip, 5, 3, RandomPixels(5, 3, 1));
  std::vector<std::pair<int, int>> sizes;
  for (int k = 0; k < mip.levelCount(); ++k) sizes.push_back({mip.level(k)->width(), mip.level(k)->height()});
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{5, 3}, {3, 2}, {2, 1}, {1, 1}}));
  for (int k = 0; k < mip.levelCount(); ++k) EXPECT_EQ(mip.level(k)->filterMode, FilterMode::Point);
}

TEST(MipTextureTest, ATexelIsTheAlphaWeightedAverageOfTheFourBelow) {
  struct Case {
    Color32 a, b, c, d, expected;
  };
  // In the first case red is (255 + 255) / 4 = 127.5, rounded to 128. In the second only one texel
  // has any weight, so its colour survives whole while alpha becomes 255 / 4 = 63.75, rounded to
  // 64.
  for (const Case& k : {
           Case{{255, 0, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {128, 0, 128, 255}},
           // Transparent neighbours thin the alpha but do not darken the colour.
           Case{{200, 100, 50, 255}, {}, {}, {}, {200, 100, 50, 64}},
           Case{{}, {}, {}, {}, {}},
           Case{{10, 10, 10, 255}, {250, 250, 250, 255}, {10, 10, 10, 255}, {250, 250, 250, 255}, {130, 130, 130, 255}},
       })
    EXPECT_EQ(MipTexture::Average(k.a, k.b, k.c, k.d), k.expected);
  // An odd edge averages with the transparent texels past it.
  MipTexture mip;
  // Level 1 is 2 by 1. Its first texel covers two opaque texels and two past the bottom edge, 510
  // / 4 giving 128; its second covers one opaque and three outside, giving 64.
  BuildFrom(mip, 3, 1, {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}});
  EXPECT_EQ(mip.level(1)->GetPixel32(0, 0), (Color32{255, 255, 255, 128}));
  EXPECT_EQ(mip.level(1)->GetPixel32(1, 0), (Color32{255, 255, 255, 64}));
}

// Level 1 built block by block as level 0 is written (blocks of any even size, the
// last ones ragged), then the rest: the same levels as one build after.
TEST(MipTextureTest, LevelOneByBlocksThenTheRestIsTheWholeBuild) {
  const int w = 37, h = 23;
  const std::vector<Color32> pixels = RandomPixels(w, h, 5);
  MipTexture whole;
  BuildFrom(whole, w, h, pixels);
  for (int block : {2, 8, 16, 64}) {
    SCOPED_TRACE(block);
    MipTexture byBlocks;
    byBlocks.Begin(w, h) = pixels;
    // Even block sizes keep every two-by-two group within one block. With block 16 and width 37
    // the columns start at 0, 16 and 32, and the last is cut at 37; block 64 takes the whole
    // picture at once.
    for (int y = 0; y < h; y += block)
      for (int x = 0; x < w; x += block)
        byBlocks.BuildFirstLevelIn(x, y, std::min(w, x + block), std::min(h, y + block));
    // Starts at level 2, because the blocks have already filled level 1.
    byBlocks.BuildLevels(2);
    ASSERT_EQ(byBlocks.levelCount(), whole.levelCount());
    for (int k = 0; k < whole.levelCount(); ++k)
      EXPECT_EQ(byBlocks.level(k)->GetPixels32(), whole.level(k)->GetPixels32()) << "level " << k;
  }
}

TEST(MipTextureTest, EveryLevelTexelIsTheAverageOfTheFourBelowWhateverTheirAlpha) {
  // Opaque rows, rows with any alpha at all, odd edges.
  const int w = 41, h = 27;
  std::mt19937 rng(8);
  std::vector<Color32> pixels = RandomPixels(w, h, 8);
  // Rows 0 to 7 become opaque and 8 to 15 take any alpha; the rest keep the 0 or 255 they were
  // made with.
  for (size_t i = 0; i < pixels.size(); ++i) {
    const int y = static_cast<int>(i) / w;
    if (y < 8)
      pixels[i].a = 255;
    else if (y < 16)
      pixels[i].a = static_cast<uint8_t>(rng());
  }
  MipTexture mip;
  BuildFrom(mip, w, h, pixels);
  for (int k = 1; k < mip.levelCount(); ++k) {
    const Texture& below = *mip.level(k - 1);
    // Past the edge counts as transparent. Level 0 is 41 wide, so the last texel of level 1, at x
    // = 20, reads columns 40 and 41, and the second lies outside.
    auto at = [&](int x, int y) {
      return x < below.width() && y < below.height() ? below.GetPixel32(x, y) : Color32{};
    };
    for (int y = 0; y < mip.level(k)->height(); ++y)
      for (int x = 0; x < mip.level(k)->width(); ++x)
        ASSERT_EQ(mip.level(k)->GetPixel32(x, y), MipTexture::Average(at(2 * x, 2 * y), at(2 * x + 1, 2 * y),
                                                                      at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)))
            << "level " << k << " at " << x << ", " << y;
  }
}

TEST(MipTextureTest, SetKeepsEveryLevelAsAFullRebuildWouldMakeIt) {
  const int w = 37, h = 22;
  std::vector<Color32> pixels = RandomPixels(w, h, 2);
  MipTexture mip;
  BuildFrom(mip, w, h, pixels);
  std::mt19937 rng(3);
  const std::vector<Color32> more = RandomPixels(200, 1, 4);
  for (int i = 0; i < 200; ++i) {
    const int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
    mip.Set(x, y, more[static_cast<size_t>(i)]);
    // The plain copy takes the same writes in the same order, so where a place comes up twice the
    // last colour wins in both.
    pixels[static_cast<size_t>(y) * w + x] = more[static_cast<size_t>(i)];
  }
  MipTexture fresh;
  BuildFrom(fresh, w, h, pixels);
  for (int k = 0; k < mip.levelCount(); ++k)
    EXPECT_EQ(mip.level(k)->GetPixels32(), fresh.level(k)->GetPixels32()) << "level " << k;
  mip.Set(-1, 0, {});  // ignored
  mip.Set(w, 0, {});
}

TEST(MipTextureTest, ASetMarksOneTexelALevelChanged) {
  MipTexture mip;
  BuildFrom(mip, 16, 16, RandomPixels(16, 16, 5));
  // Building also changes the levels, so they are marked clean first and the regions below show
  // the Set alone.
  for (int k = 0; k < mip.levelCount(); ++k) mip.level(k)->MarkClean();
  mip.Set(9, 6, {1, 2, 3, 255});
  const Texture::Region r0 = mip.level(0)->dirtyRegion();
  EXPECT_EQ((std::vector<int>{r0.x, r0.y, r0.width, r0.height}), (std::vector<int>{9, 6, 1, 1}));
  // One level up the coordinates halve, rounding down: (9, 6) lands in (4, 3).
  const Texture::Region r1 = mip.level(1)->dirtyRegion();
  EXPECT_EQ((std::vector<int>{r1.x, r1.y, r1.width, r1.height}), (std::vector<int>{4, 3, 1, 1}));
}

TEST(MipTextureTest, AgainAtTheSameSizeReusesTheLevels) {
  MipTexture mip;
  BuildFrom(mip, 64, 64, RandomPixels(64, 64, 6));
  // Addresses are kept only to compare identity: a rebuild at the same size must keep both the
  // texture object and its pixel memory.
  const Texture* base = mip.level(0).get();
  const Color32* memory = base->GetPixels32().data();
  BuildFrom(mip, 64, 64, RandomPixels(64, 64, 7));
  EXPECT_EQ(mip.level(0).get(), base);
  EXPECT_EQ(mip.level(0)->GetPixels32().data(), memory);
}

TEST(MipTextureTest, TheLevelForATexelSizeMakesTexelsAtLeastAPixel) {
  struct Case {
    float pixelsPerTexel;
    int level;
  };
  // The answer is the first level where pixelsPerTexel * 2^level reaches 1: 0.49 gives 0.98 at
  // level 1, so it needs level 2. Of 10 levels the last is 9, which caps 0.001, and zero falls
  // back to level 0.
  for (Case c : {Case{16, 0}, Case{1, 0}, Case{0.99f, 1}, Case{0.5f, 1}, Case{0.49f, 2}, Case{0.25f, 2},
                 Case{0.001f, 9}, Case{0, 0}})
    EXPECT_EQ(MipTexture::LevelFor(c.pixelsPerTexel, 10), c.level) << c.pixelsPerTexel;
}

TEST(MipTextureTest, ManyTexelsAtOnceLeaveEveryLevelAsSettingThemOneByOne) {
  // Small, and wide enough for rows of several 64-texel words at the first levels.
  struct Case {
    int w, h;
    int bandX, bandY, bandW, bandH;
  };
  for (Case c : {Case{37, 21, 3, 2, 20, 12}, Case{301, 133, 60, 10, 200, 100}}) {
    const int w = c.w, h = c.h;
    MipTexture one, many, all;
    for (MipTexture* m : {&one, &many, &all}) BuildFrom(*m, w, h, RandomPixels(w, h, 5));
    for (int k = 0; k < many.levelCount(); ++k) many.level(k)->MarkClean();
    // A band of new texels, repeats and out-of-range writes among them; then one
    // colour over the same texels.
    std::vector<MipTexture::Write> writes;
    std::mt19937 rng(9);
    auto fresh = RandomPixels(w, h, 6);
    // As many draws as the band has texels, at random places, so some repeat and some are missed.
    // The colour depends on the place alone, so a repeat writes the same value again.
    for (int i = 0; i < c.bandW * c.bandH; ++i) {
      int x = c.bandX + static_cast<int>(rng() % static_cast<uint32_t>(c.bandW));
      int y = c.bandY + static_cast<int>(rng() % static_cast<uint32_t>(c.bandH));
      writes.push_back({x, y, fresh[static_cast<size_t>(y) * w + x]});
    }
    writes.push_back({-1, 4, {1, 2, 3, 255}});
    writes.push_back({w, 0, {1, 2, 3, 255}});
    for (const auto& t : writes) one.Set(t.x, t.y, t.c);
    many.SetMany(writes);
    ASSERT_EQ(many.levelCount(), one.levelCount());
    for (int k = 0; k < one.levelCount(); ++k)
      EXPECT_EQ(many.level(k)->GetPixels32(), one.level(k)->GetPixels32()) << w << " wide, level " << k;
    // Only the band's span counts as changed at level 0.
    Texture::Region r = many.level(0)->dirtyRegion();
    // The region may be smaller than the band, as the draws can miss its edges, but the two writes
    // outside the picture must not widen it.
    EXPECT_GE(r.x, c.bandX);
    EXPECT_GE(r.y, c.bandY);
    EXPECT_LE(r.x + r.width, c.bandX + c.bandW);
    EXPECT_LE(r.y + r.height, c.bandY + c.bandH);
    EXPECT_NE(many.level(0)->version(), many.level(0)->cleanVersion());

    // One colour over the same texels as they come, then in another over the whole
    // band by rows from the left (runs side by side, as a fill's frame).
    // Runs past an edge write only their texels inside.
    std::vector<MipTexture::Run> places, rows;
    for (const auto& t : writes) places.push_back({t.x, t.y, 1});
    for (int y = c.bandY; y < c.bandY + c.bandH; ++y) rows.push_back({c.bandX, y, c.bandW});
    // These two runs cross the edges: the first keeps only its two texels at w - 2 and w - 1, the
    // second only x = 0.
    rows.push_back({w - 2, 0, 5});
    rows.push_back({-3, 1, 4});
    // The texture painted by runs never got the random writes, yet it can match: the first paint
    // covers exactly those texels in both textures. The second paint goes on top of the first,
    // with a partial alpha.
    for (auto [runs, paint] :
         {std::pair{&places, Color32{10, 200, 30, 255}}, std::pair{&rows, Color32{90, 20, 130, 128}}}) {
      for (const MipTexture::Run& r : *runs)
        for (int x = r.x; x < r.x + r.length; ++x) one.Set(x, r.y, paint);
      all.SetRuns(*runs, paint);
      for (int k = 0; k < one.levelCount(); ++k)
        EXPECT_EQ(all.level(k)->GetPixels32(), one.level(k)->GetPixels32()) << w << " wide, one colour, level " << k;
    }
  }
}

}  // namespace
}  // namespace tesserae
