// The SDL backend drawing a texture through a software renderer, read back.
#include "platform/sdl/sdl_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/draw_source.h"
#include "engine/texture.h"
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

}  // namespace
}  // namespace tesserae
