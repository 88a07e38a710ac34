/*
 * Checks a pixel texture and the sprites cut from it: pixel order, rounding, bounds, resizing, and
 * the version and dirty region that tell a renderer what changed. Many tests fill a texture so
 * that each pixel's colour holds its own coordinates, then read it back through another operation
 * to see where the pixel came from. Writes advance the version and grow the dirty region, and
 * MarkClean starts a new round of tracking. Refused input must leave pixels and version as they
 * were, and the captured log shows the reason in several cases.
 */
#include "engine/texture.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/log.h"
#include "engine/sprite.h"

namespace tesserae {
namespace {

// Refusals are logged, so echo is off during a test and the capture starts empty; otherwise a line
// from an earlier test could satisfy a Contains check.
class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::ClearCaptured();
  }
  void TearDown() override { Log::SetEcho(true); }
};

// Pixel (x, y) holds r = x, g = y, so any pixel says where it came from.
Texture Coordinates(int width, int height) {
  Texture texture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A byte holds coordinates up to 255. The widest texture made here is 200 pixels, so no
      // coordinate wraps round and each colour points to one place.
      texture.SetPixel32(x, y, Color32{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255});
    }
  }
  return texture;
}

TEST_F(TextureTest, NewTextureIsTransparentAndSized) {
  Texture texture(3, 2);
  EXPECT_EQ(texture.width(), 3);
  EXPECT_EQ(texture.height(), 2);
  // All 3 × 2 = 6 pixels start with zero alpha as well as zero colour.
  EXPECT_EQ(texture.GetPixels32(), std::vector<Color32>(6, Color32{0, 0, 0, 0}));
  EXPECT_EQ(Texture(2, 2, Color32{1, 2, 3, 4}).GetPixel32(1, 1), (Color32{1, 2, 3, 4}));
  EXPECT_EQ(texture.filterMode, FilterMode::Bilinear);
}

TEST_F(TextureTest, PixelArrayListsTheBottomRowFirst) {
  Texture texture = Coordinates(3, 2);
  // The index is y × width + x with y counted from the bottom, so at width 3 pixel (0, 1) is at 3
  // and (2, 1) at 5.
  const auto& pixels = texture.GetPixels32();
  ASSERT_EQ(pixels.size(), 6u);
  EXPECT_EQ(pixels[1], (Color32{1, 0, 7, 255}));  // (1, 0): bottom row
  EXPECT_EQ(pixels[3], (Color32{0, 1, 7, 255}));  // (0, 1): next row up
  EXPECT_EQ(pixels[5], (Color32{2, 1, 7, 255}));
}

TEST_F(TextureTest, FloatPixelsRoundToBytesAndReadBackAsBytesOver255) {
  Texture texture(1, 1);
  texture.SetPixel(0, 0, Color(1.0f, 0.5f, 0.0f, 0.25f));
  // Channels are scaled by 255 and rounded to the nearest byte: 0.5 gives 127.5 and becomes 128,
  // 0.25 gives 63.75 and becomes 64. Cutting off the fraction would give 127 and 63.
  EXPECT_EQ(texture.GetPixel32(0, 0), (Color32{255, 128, 0, 64}));
  const Color read = texture.GetPixel(0, 0);
  // Storage is in bytes, so 0.5 reads back as 128 / 255, about 0.502. A float written and read
  // again need not be equal.
  EXPECT_FLOAT_EQ(read.g, 128 / 255.0f);
  EXPECT_FLOAT_EQ(read.a, 64 / 255.0f);
  texture.SetPixel(0, 0, Color(2.0f, -1.0f, 0.0f, 1.0f));  // out-of-range floats clamp
  EXPECT_EQ(texture.GetPixel32(0, 0), (Color32{255, 0, 0, 255}));
}

TEST_F(TextureTest, ReadsOutsideClampToTheNearestEdgePixel) {
  const Texture texture = Coordinates(4, 3);
  struct Case {
    int x, y, expectX, expectY;
  };
  // Each axis clamps on its own: in a 4 × 3 texture (-5, 1) gives (0, 1), and (4, 3) gives the
  // last pixel (3, 2). The INT_MAX and INT_MIN cases would expose any arithmetic done on a
  // coordinate before it is clamped.
  for (const Case& c : std::vector<Case>{{-1, -1, 0, 0},
                                         {4, 3, 3, 2},
                                         {-5, 1, 0, 1},
                                         {2, 99, 2, 2},
                                         {INT_MAX, INT_MIN, 3, 0},
                                         {INT_MIN, INT_MAX, 0, 2}}) {
    const Color32 p = texture.GetPixel32(c.x, c.y);
    EXPECT_EQ(p.r, c.expectX) << c.x << ", " << c.y;
    EXPECT_EQ(p.g, c.expectY) << c.x << ", " << c.y;
  }
  // An empty texture has no edge pixel to clamp to, so the read gives the clear colour instead.
  EXPECT_EQ(Texture().GetPixel(0, 0), Color::Clear());
}

TEST_F(TextureTest, WritesOutsideAreIgnoredAndDoNotChangeTheVersion) {
  Texture texture = Coordinates(2, 2);
  const auto before = texture.GetPixels32();
  const uint64_t version = texture.version();
  // One step outside each of the four sides, then a far corner whose pixel index would overflow an
  // int if it were worked out before the bounds check. Unlike reads, writes do not clamp: that
  // would paint the edge pixels.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT_MAX, INT_MAX}}) {
    texture.SetPixel32(x, y, Color32{9, 9, 9, 9});
    texture.SetPixel(x, y, Color::White());
  }
  EXPECT_EQ(texture.GetPixels32(), before);
  // A version that moved without a pixel change would make a renderer upload the same image again.
  EXPECT_EQ(texture.version(), version);
  Texture empty;
  // A write neither fails on an empty texture nor gives it a size.
  empty.SetPixel32(0, 0, Color32{1, 1, 1, 1});
  EXPECT_TRUE(empty.empty());
}

TEST_F(TextureTest, EveryWriteBumpsTheVersionAndReadsDoNot) {
  Texture texture(2, 2);
  uint64_t last = texture.version();
  // Tells whether the version moved since the last call, then takes the present one as the new
  // base, so each check covers just the write before it.
  auto changed = [&] {
    const bool bumped = texture.version() != last;
    last = texture.version();
    return bumped;
  };
  texture.SetPixel32(0, 0, Color32{1, 2, 3, 4});
  EXPECT_TRUE(changed());
  texture.SetPixel(1, 1, Color::Black());
  EXPECT_TRUE(changed());
  texture.Fill(Color32{5, 5, 5, 5});
  EXPECT_TRUE(changed());
  // A 2 × 2 texture takes exactly 4 pixels. They need not differ from the old ones, since the
  // version counts writes and does not compare content.
  EXPECT_TRUE(texture.SetPixels32(std::vector<Color32>(4)));
  EXPECT_TRUE(changed());
  (void)texture.GetPixel(0, 0);
  (void)texture.GetPixels32();
  EXPECT_FALSE(changed());

  // A copy is a different state for a renderer that caches by version.
  Texture copy = texture;
  EXPECT_NE(copy.version(), texture.version());
  Texture other(2, 2);
  const uint64_t otherVersion = other.version();
  other = texture;
  // After assignment the version differs from the target's old one and from the source's. If it
  // kept its old version, a cache would go on showing the old pixels; if it took the source's, two
  // textures that may later differ would share one cache entry.
  EXPECT_NE(other.version(), otherVersion);
  EXPECT_NE(other.version(), texture.version());
}

TEST_F(TextureTest, PixelWritesGrowTheDirtyRegionAndOtherWritesMakeItWhole) {
  Texture t(8, 4);
  // A new texture counts as changed, so tracking has to be reset before the region can show just
  // the writes below.
  t.MarkClean();
  EXPECT_EQ(t.cleanVersion(), t.version());
  EXPECT_TRUE(t.dirtyRegion().empty());
  t.SetPixel32(2, 1, {1, 1, 1, 1});
  t.SetPixel32(5, 3, {1, 1, 1, 1});
  t.SetPixel32(9, 3, {1, 1, 1, 1});  // outside: nothing
  Texture::Region r = t.dirtyRegion();
  // The region is the box around both writes: x runs from 2 to 5, which is 4 wide, and y from 1 to
  // 3, which is 3 high. The write at x = 9 would have stretched it if it had counted.
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{2, 1, 4, 3}));
  EXPECT_NE(t.cleanVersion(), t.version());
  t.MarkClean();
  t.Fill({2, 2, 2, 2});
  r = t.dirtyRegion();
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{0, 0, 8, 4}));
  t.MarkClean();
  // The caller gets direct access to the pixels, so the texture cannot know which one is written
  // and has to mark its full width of 8 as dirty.
  t.MutablePixels()[0] = {};
  EXPECT_EQ(t.dirtyRegion().width, 8);
  // There is no MarkClean before this, so the old region is still 8 wide. It must be replaced by
  // the new size, or an upload would read past the 3 × 2 pixels.
  t.Reshape(3, 2, {9, 9, 9, 9});
  EXPECT_EQ(t.width(), 3);
  EXPECT_EQ(t.GetPixel32(2, 1), (Color32{9, 9, 9, 9}));
  EXPECT_EQ(t.dirtyRegion().width, 3);
}

TEST_F(TextureTest, SetPixelsWithTheWrongCountIsRefused) {
  Texture texture = Coordinates(2, 2);
  const auto before = texture.GetPixels32();
  const uint64_t version = texture.version();
  // A 2 × 2 texture needs 4 pixels, so one too few and one too many are both refused, with nothing
  // copied in part.
  EXPECT_FALSE(texture.SetPixels32(std::vector<Color32>(3)));
  EXPECT_FALSE(texture.SetPixels32(std::vector<Color32>(5)));
  EXPECT_EQ(texture.GetPixels32(), before);
  EXPECT_EQ(texture.version(), version);
  EXPECT_TRUE(Log::Contains("SetPixels32 got 3 pixels for a 2 x 2 texture"));
}

TEST_F(TextureTest, ImpossibleSizesGiveAnEmptyTexture) {
  EXPECT_TRUE(Texture(-1, 5).empty());
  // A zero height also makes the width 0: a refused texture has no size at all, rather than one
  // good side.
  EXPECT_EQ(Texture(5, 0).width(), 0);
  EXPECT_TRUE(Texture(Texture::kMaxSize + 1, 1).empty());
  EXPECT_TRUE(Log::Contains("refused"));
  EXPECT_EQ(Texture::FromPixels(2, 2, std::vector<Color32>(3)), nullptr);
  // Here the pixel count matches the size, so the limit on the side length is the only ground for
  // refusal. The case before it has a valid size and a wrong count.
  EXPECT_EQ(Texture::FromPixels(Texture::kMaxSize + 1, 1, std::vector<Color32>(Texture::kMaxSize + 1)), nullptr);
  auto adopted = Texture::FromPixels(2, 1, {Color32{1, 0, 0, 1}, Color32{2, 0, 0, 1}});
  ASSERT_NE(adopted, nullptr);
  EXPECT_EQ(adopted->GetPixel32(1, 0).r, 2);
}

TEST_F(TextureTest, ResizeNearestTakesTheFlooredSourcePixel) {
  struct Case {
    int srcW, srcH, newW, newH;
    std::vector<int> sourceXs;  // the source column of each target column
    std::vector<int> sourceYs;  // the source row of each target row
  };
  // Target column x takes source column floor(x × srcW / newW), and rows work the same way. For 3
  // rows to 7, row 3 gives 9 / 7 = 1.29 and takes row 1, and row 5 gives 15 / 7 = 2.14 and takes
  // row 2. For 200 columns to 3, the positions 66.67 and 133.33 become 66 and 133.
  const std::vector<Case> cases = {
      {2, 2, 4, 4, {0, 0, 1, 1}, {0, 0, 1, 1}},     // enlarge by 2
      {4, 4, 2, 2, {0, 2}, {0, 2}},                 // shrink by 2
      {3, 1, 5, 1, {0, 0, 1, 1, 2}, {0}},           // 3 → 5: floor(x × 3 / 5)
      {3, 1, 2, 1, {0, 1}, {0}},                    // 3 → 2: floor(x × 1.5)
      {1, 3, 1, 2, {0}, {0, 1}},                    // the same on the y axis
      {5, 3, 2, 7, {0, 2}, {0, 0, 0, 1, 1, 2, 2}},  // shrink x, enlarge y
      {7, 1, 3, 1, {0, 2, 4}, {0}},                 // 7 → 3: 0, 2.33, 4.67
      {1, 1, 3, 2, {0, 0, 0}, {0, 0}},              // one pixel everywhere
      {200, 1, 3, 1, {0, 66, 133}, {0}},            // a real shrink of a wide row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.srcW << "x" << c.srcH << " -> " << c.newW << "x" << c.newH);
    Texture source = Coordinates(c.srcW, c.srcH);
    // Point is not the default, so finding it on the result proves that the filter mode is carried
    // over.
    source.filterMode = FilterMode::Point;
    const Texture resized = source.ResizeNearest(c.newW, c.newH);
    // The size is checked first because reads outside clamp to the edge, so a result that is too
    // small could still seem to hold the right pixels.
    ASSERT_EQ(resized.width(), c.newW);
    ASSERT_EQ(resized.height(), c.newH);
    EXPECT_EQ(resized.filterMode, FilterMode::Point);
    for (int y = 0; y < c.newH; ++y) {
      for (int x = 0; x < c.newW; ++x) {
        EXPECT_EQ(resized.GetPixel32(x, y).r, c.sourceXs[x]) << "at " << x << ", " << y;
        EXPECT_EQ(resized.GetPixel32(x, y).g, c.sourceYs[y]) << "at " << x << ", " << y;
      }
    }
  }
}

TEST_F(TextureTest, ResizeNearestToOrFromNothing) {
  // One side of zero is enough to make the result empty.
  EXPECT_TRUE(Coordinates(3, 3).ResizeNearest(0, 4).empty());
  const Texture fromEmpty = Texture().ResizeNearest(2, 2);
  // With no source pixel to take, the result still has the requested size and holds default
  // pixels.
  EXPECT_EQ(fromEmpty.GetPixels32(), std::vector<Color32>(4, Color32{}));
}

TEST_F(TextureTest, SpriteDefaultsToACentredPivotAndOneHundredPixelsPerUnit) {
  auto texture = Texture::Create(256, 128);
  auto sprite = Sprite::Create(texture);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture, texture);
  EXPECT_EQ(sprite->rect, (Rect{0, 0, 256, 128}));
  EXPECT_EQ(sprite->pivot, Vec2(0.5f, 0.5f));
  EXPECT_EQ(sprite->pixelsPerUnit, 100);
  // World size is pixels divided by pixels per unit: 256 / 100 = 2.56 and 128 / 100 = 1.28. The
  // bounds start at minus pivot times size, so a centred pivot gives -1.28 and -0.64.
  EXPECT_FLOAT_EQ(sprite->worldSize().x, 2.56f);
  EXPECT_FLOAT_EQ(sprite->worldSize().y, 1.28f);
  EXPECT_FLOAT_EQ(sprite->localBounds().x, -1.28f);
  EXPECT_FLOAT_EQ(sprite->localBounds().y, -0.64f);
}

TEST_F(TextureTest, SpriteOfPartOfATextureWithItsOwnPivotAndScale) {
  auto sprite = Sprite::Create(Texture::Create(64, 64), Rect{16, 8, 32, 16}, Vec2(0, 1), 16);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->worldSize(), Vec2(2, 1));
  // At 16 pixels per unit the 32 × 16 cut is 2 × 1 units. Pivot (0, 1) is the top left corner, so
  // the bounds start at x = 0 and reach one unit down, to y = -1. Where the cut lies in the
  // texture plays no part.
  EXPECT_EQ(sprite->localBounds(), (Rect{0, -1, 2, 1}));
}

TEST_F(TextureTest, SpriteIsRefusedForAMissingTextureABadRectOrScale) {
  auto texture = Texture::Create(10, 10);
  EXPECT_EQ(Sprite::Create(nullptr), nullptr);
  EXPECT_EQ(Sprite::Create(texture, Rect{5, 5, 6, 5}), nullptr);  // past the right edge
  EXPECT_EQ(Sprite::Create(texture, Rect{-1, 0, 5, 5}), nullptr);
  EXPECT_EQ(Sprite::Create(texture, Rect{0, 0, 5, -1}), nullptr);
  // The scale is a divisor for the world size, so zero cannot be used, and a negative one would
  // turn the size negative.
  EXPECT_EQ(Sprite::Create(texture, Rect{0, 0, 5, 5}, Vec2(0.5f, 0.5f), 0), nullptr);
  EXPECT_EQ(Sprite::Create(texture, Rect{0, 0, 5, 5}, Vec2(0.5f, 0.5f), -100), nullptr);
  EXPECT_TRUE(Log::Contains("Sprite not made"));
  EXPECT_NE(Sprite::Create(texture, Rect{0, 0, 10, 10}), nullptr);  // exactly the whole texture
}

}  // namespace
}  // namespace tesserae
