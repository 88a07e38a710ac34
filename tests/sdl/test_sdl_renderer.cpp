// The SDL backend drawing textures, whole and a tile at a time, through a software
// renderer, read back; and what its texture cache keeps.
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_texture_cache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/draw_source.h"
#include "engine/game_object.h"
#include "engine/texture.h"
#include "engine/texture_tiles.h"
#include "engine/world.h"

namespace tesserae {
namespace {

// The whole view as one quad of the texture.
class Backdrop : public Component, public IDrawSource {
 public:
  std::shared_ptr<Texture> texture;
  int DrawSortingOrder() const override { return 0; }
  void AppendDraw(DrawListBuilder& builder, const Camera&, Rect view) override {
    builder.AddWorldQuad(view, Color::White(), texture);
  }
};

Color32 Texel(int x, int y) { return {static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(60 * y + 5), 99, 255}; }

// Every texel as the 2 × 2 screen pixels it covers, both with y up.
void ExpectShows(const Texture& shot, const Texture& texture) {
  ASSERT_EQ(shot.width(), 2 * texture.width());
  ASSERT_EQ(shot.height(), 2 * texture.height());
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      ASSERT_EQ(shot.GetPixel32(x, y), texture.GetPixel32(x / 2, y / 2)) << x << ", " << y;
}

// The renderer keeps a texture's rows as the engine does and draws them the right way
// up, after a whole upload and after uploads of what changed (a texel, a rectangle off
// both edges).
TEST(SdlRendererTest, ATextureShowsTheRightWayUpAfterWholeAndPartialUploads) {
  constexpr int kW = 5, kH = 3;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2 * kW, 2 * kH, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  {
    World world;
    world.screen.width = 2 * kW;
    world.screen.height = 2 * kH;
    world.CreateObject("Camera")->AddComponent<Camera>()->orthographicSize = 1;
    auto texture = Texture::Create(kW, kH);
    texture->filterMode = FilterMode::Point;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) texture->SetPixel32(x, y, Texel(x, y));
    world.CreateObject("Backdrop")->AddComponent<Backdrop>()->texture = texture;
    SdlRenderer renderer(sdl);

    renderer.Render(world);
    auto shot = renderer.ReadPixels();
    ASSERT_NE(shot, nullptr);
    ExpectShows(*shot, *texture);

    texture->SetPixel32(3, 0, {255, 0, 0, 255});
    renderer.Render(world);
    ExpectShows(*renderer.ReadPixels(), *texture);

    Color32* p = texture->MutablePixelsIn({1, 1, 3, 2});
    for (int y = 1; y < 3; ++y)
      for (int x = 1; x < 4; ++x) p[y * kW + x] = {0, 0, static_cast<uint8_t>(50 * x), 255};
    renderer.Render(world);
    ExpectShows(*renderer.ReadPixels(), *texture);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

// A level of a mip chain over a world unit a level-0 texel, from (0, 0), as the board
// draws a layer.
class MipLevels : public Component, public IDrawSource {
 public:
  MipTexture levels;
  int level = 0;
  int DrawSortingOrder() const override { return 0; }
  void AppendDraw(DrawListBuilder& builder, const Camera&, Rect view) override {
    const Texture& t = *levels.level(level);
    const float scale = static_cast<float>(1 << level);
    TextureTiles::AddLevel(builder, levels, level,
                           {0, 0, static_cast<float>(t.width()) * scale, static_cast<float>(t.height()) * scale},
                           Color::White(), view);
  }
};

Color32 DistinctColour(int x, int y) {
  return {static_cast<uint8_t>(x % 251), static_cast<uint8_t>(y % 241), static_cast<uint8_t>((x * 7 + y * 3) % 256),
          255};
}

// A big texture close up, through the software renderer at a pixel a texel: its tiles in
// view come a frame's share at a time, in their place meanwhile the level above's
// tiles where held (a zoom passes through them), else the stand-in; then every pixel is
// its level-0 texel; a write shows in its frame without sending a tile
// again, and a view that moves brings its own tiles. The views lie on tile edges: SDL's
// software renderer misplaces a turned-over part of a texture that it has to clip.
TEST(SdlRendererTest, ABigTextureCloseUpShowsItsTilesInViewAFewAFrameAndTheStandInMeanwhile) {
  constexpr int kW = 2048, kH = 1024, kScreen = 1024;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreen, kScreen, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  {
    World world;
    world.screen.width = kScreen;
    world.screen.height = kScreen;
    Camera* camera = world.CreateObject("Camera")->AddComponent<Camera>();
    camera->orthographicSize = kScreen / 2;  // a world unit, so a texel, a pixel
    MipLevels* big = world.CreateObject("Big")->AddComponent<MipLevels>();
    std::vector<Color32>& px = big->levels.Begin(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = DistinctColour(x, y);
    big->levels.BuildLevels();
    for (int k = 0; k < big->levels.levelCount(); ++k) big->levels.level(k)->filterMode = FilterMode::Point;
    const Texture& level0 = *big->levels.level(0);
    const Texture& level1 = *big->levels.level(1);
    int shift = 1;  // the stand-in: the first level small enough to send whole
    while (TextureTiles::Tiled(*big->levels.level(shift))) ++shift;
    const Texture& standIn = *big->levels.level(shift);
    SdlRenderer renderer(sdl);
    const SdlTextureCache& cache = renderer.textures();
    constexpr size_t kTileBytes = size_t{4} * TextureTiles::kTileTexels * TextureTiles::kTileTexels;
    const long perFrame = static_cast<long>(std::max<size_t>(1, SdlTextureCache::kPartBytesPerFrame / kTileBytes));
    constexpr long kTilesInView = (kScreen / TextureTiles::kTileTexels) * (kScreen / TextureTiles::kTileTexels);

    // What the last frame drew, by kind: level-0 texels, level 1's, the stand-in's, other.
    int x0 = 0;  // the texel at the screen's left
    struct Shown {
      int level0 = 0, level1 = 0, standIn = 0, other = 0;
    };
    std::vector<Color32> top(static_cast<size_t>(kScreen) * kScreen);
    auto look = [&] {
      EXPECT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, top.data(), kScreen * 4), 0);
      Shown s;
      for (int r = 0; r < kScreen; ++r)
        for (int c = 0; c < kScreen; ++c) {
          const int x = x0 + c, y = kScreen - 1 - r;
          Color32 p = top[static_cast<size_t>(r) * kScreen + c];
          p.a = 255;
          if (p == level0.GetPixel32(x, y))
            ++s.level0;
          else if (p == level1.GetPixel32(x >> 1, y >> 1))
            ++s.level1;
          else if (p == standIn.GetPixel32(x >> shift, y >> shift))
            ++s.standIn;
          else
            ++s.other;
        }
      return s;
    };
    // Frames until the view shows level 0 alone, each of them level 0 or the stand-in.
    auto settle = [&](const char* when) {
      SCOPED_TRACE(when);
      Shown s = look();
      EXPECT_EQ(s.other, 0);
      for (long frame = 0; frame < kTilesInView && s.level0 != kScreen * kScreen; ++frame) {
        renderer.Render(world);
        s = look();
        EXPECT_EQ(s.other, 0);
      }
      EXPECT_EQ(s.level0, kScreen * kScreen);
      EXPECT_LE(cache.largestFramePartBytes(), std::max(kTileBytes, SdlTextureCache::kPartBytesPerFrame));
    };
    auto viewFrom = [&](int x) {
      x0 = x;
      camera->transform().SetPosition({static_cast<float>(x + kScreen / 2), static_cast<float>(kScreen / 2), -10});
    };

    // The left half: 16 tiles, 4 MB, more than a frame sends; as many as fit its share
    // go first, the stand-in in the place of the others.
    viewFrom(0);
    renderer.Render(world);
    EXPECT_EQ(cache.partUploads(), perFrame);
    EXPECT_GT(look().standIn, 0);
    settle("left");
    EXPECT_EQ(cache.partUploads(), kTilesInView);

    // The right half, drawn from level 1 first (four tiles of it), then from level 0:
    // level 1's tiles, held, stand in for level 0's until they come.
    viewFrom(kW - kScreen);
    big->level = 1;
    for (int frame = 0; frame < 8; ++frame) renderer.Render(world);
    EXPECT_EQ(cache.partUploads(), kTilesInView + 4);
    big->level = 0;
    renderer.Render(world);
    const Shown passing = look();
    EXPECT_GT(passing.level1, 0);
    EXPECT_EQ(passing.standIn + passing.other, 0);
    settle("right, from level 1");
    EXPECT_EQ(cache.partUploads(), 2 * kTilesInView + 4);

    // Back to the left half: its tiles are still held.
    viewFrom(0);
    renderer.Render(world);
    EXPECT_EQ(look().level0, kScreen * kScreen);

    // A paint: in its frame, through the held tile.
    big->levels.Set(10, 20, {255, 0, 0, 255});
    const long partial = cache.partialUploads();
    renderer.Render(world);
    EXPECT_EQ(look().level0, kScreen * kScreen);
    EXPECT_EQ(level0.GetPixel32(10, 20), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(cache.partUploads(), 2 * kTilesInView + 4);
    EXPECT_GT(cache.partialUploads(), partial);

    // Settled, a still frame is not drawn again.
    const long skipped = renderer.redraws().skipped();
    renderer.Render(world);
    EXPECT_EQ(renderer.redraws().skipped(), skipped + 1);
    EXPECT_EQ(cache.partBytes(), static_cast<size_t>(2 * kTilesInView + 4) * kTileBytes);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

// Parts held past the cache's bound go at the end of a frame, the least recently drawn
// first and never one drawn in that frame, and a part asked for again is sent again.
TEST(SdlRendererTest, TheLeastRecentlyDrawnPartsGoPastTheBound) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  {
    constexpr int kSide = 16;
    constexpr size_t kPart = size_t{4} * kSide * kSide;
    SdlTextureCache cache(sdl, 3 * kPart);
    cache.SetPartBound(false);
    auto texture = Texture::Create(8 * kSide, kSide);
    auto part = [&](int i) { return Texture::Region{i * kSide, 0, kSide, kSide}; };
    // Parts 0 to 3 drawn a frame each: four held is one past the bound; 0 goes.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NE(cache.GetPart(*texture, part(i)), nullptr);
      cache.EndFrame();
    }
    EXPECT_EQ(cache.partBytes(), 3 * kPart);
    // Part 1 drawn again, and two new ones in one frame: 2 and 3 go (5 held, 3 kept),
    // never those of this frame.
    EXPECT_NE(cache.GetPart(*texture, part(1)), nullptr);
    EXPECT_NE(cache.GetPart(*texture, part(4)), nullptr);
    EXPECT_NE(cache.GetPart(*texture, part(5)), nullptr);
    cache.EndFrame();
    EXPECT_EQ(cache.partBytes(), 3 * kPart);
    const long sent = cache.partUploads();
    for (int i : {1, 4, 5}) EXPECT_NE(cache.GetPart(*texture, part(i)), nullptr);
    EXPECT_EQ(cache.partUploads(), sent);
    EXPECT_NE(cache.GetPart(*texture, part(2)), nullptr);
    EXPECT_EQ(cache.partUploads(), sent + 1);
    // All four drawn in this frame: none goes, whatever the bound.
    cache.EndFrame();
    EXPECT_EQ(cache.partBytes(), 4 * kPart);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace tesserae
