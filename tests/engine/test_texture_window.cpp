#include "engine/texture_window.h"

#include <gtest/gtest.h>

namespace tesserae {
namespace {

Color32 Texel(int x, int y) { return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255}; }

std::shared_ptr<Texture> Source(int w, int h) {
  auto t = Texture::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel32(x, y, Texel(x, y));
  return t;
}

// The window's texels are the source's over its region, which holds what was asked.
void ExpectCurrent(const TextureWindow& window, const Texture& shown, const Texture& source, Texture::Region want) {
  const Texture::Region r = window.region();
  EXPECT_LE(r.x, want.x);
  EXPECT_LE(r.y, want.y);
  EXPECT_GE(r.x + r.width, want.x + want.width);
  EXPECT_GE(r.y + r.height, want.y + want.height);
  ASSERT_EQ(shown.width(), r.width);
  ASSERT_EQ(shown.height(), r.height);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x)
      ASSERT_EQ(shown.GetPixel32(x, y), source.GetPixel32(r.x + x, r.y + y)) << x << ", " << y;
}

// A window is the part asked for with room round it, within the source; it follows the
// source's writes, a request that leaves it, a new source and another holder's upload.
TEST(TextureWindowTest, AWindowHoldsThePartAskedForAndFollowsTheSource) {
  auto source = Source(200, 120);
  TextureWindow window;
  const Texture::Region want{80, 40, 20, 10};
  auto shown = window.Show(*source, want);
  ExpectCurrent(window, *shown, *source, want);
  EXPECT_EQ(window.region().width, 40);  // half the asked width on each side
  EXPECT_LT(shown->width() * shown->height(), source->width() * source->height() / 4);

  // Writes inside and outside the window; only those inside are sent again.
  source->SetPixel32(85, 45, {255, 0, 0, 255});
  source->SetPixel32(5, 5, {0, 255, 0, 255});
  shown->MarkClean();
  shown = window.Show(*source, want);
  ExpectCurrent(window, *shown, *source, want);
  EXPECT_LT(shown->dirtyRegion().width, shown->width());

  // Panned a little: the same window. Off it: a new one.
  const Texture::Region before = window.region();
  window.Show(*source, {82, 41, 20, 10});
  EXPECT_EQ(window.region().x, before.x);
  const Texture::Region far{170, 100, 20, 10};
  shown = window.Show(*source, far);
  ExpectCurrent(window, *shown, *source, far);
  EXPECT_EQ(window.region().x + window.region().width, 200);  // within the source

  // Another holder marked the source clean: the window is copied whole again.
  source->SetPixel32(175, 105, {1, 2, 3, 255});
  source->MarkClean();
  shown = window.Show(*source, far);
  ExpectCurrent(window, *shown, *source, far);

  // Another source, smaller.
  auto other = Source(50, 50);
  shown = window.Show(*other, {40, 40, 20, 20});
  ExpectCurrent(window, *shown, *other, {40, 40, 10, 10});
}

}  // namespace
}  // namespace tesserae
