/*
 * Checks the colour, rectangle and size that an Image derives from its settings and its sprite.
 * Everything is computed on request from the current fields and the transform, so the tests change
 * a value and ask again without stepping the world.
 */
#include "engine/ui/image.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/texture.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/world.h"

namespace tesserae {
namespace {

class ImageTest : public ::testing::Test {
 protected:
  ImageTest() {
    root = w.CreateUIObject("Canvas");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    object = w.CreateUIObject("Image", root);
    image = object->AddComponent<Image>();
  }
  World w;
  GameObject* root;
  GameObject* object;
  Image* image;
};

TEST_F(ImageTest, DrawColorMultipliesTintAndGroupAlphaOverTheOwnColour) {
  image->color = {1, 0.5f, 0.2f, 0.8f};
  image->tint = {0.5f, 0.5f, 0.5f, 0.5f};
  root->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Color c = image->DrawColor();
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.25f);
  EXPECT_FLOAT_EQ(c.b, 0.1f);
  // Alpha takes all three factors, 0.8 × 0.5 × 0.5 = 0.2, while the group leaves red, green and
  // blue to colour and tint.
  EXPECT_FLOAT_EQ(c.a, 0.2f);
  EXPECT_EQ(image->color, (Color{1, 0.5f, 0.2f, 0.8f}));
}

TEST_F(ImageTest, PreserveAspectFitsTheSpriteInsideTheRectByThePivot) {
  image->sprite = Sprite::Create(Texture::Create(200, 100));
  object->transform().sizeDelta = {400, 400};
  object->transform().pivot = {0.5f, 0};
  Rect full = object->transform().WorldRect();
  EXPECT_EQ(image->DrawingRect(), full);  // off: stretched

  image->preserveAspect = true;
  // The sprite is twice as wide as high, so a 400 × 400 rect leaves room for 400 × 200.
  Rect r = image->DrawingRect();
  EXPECT_FLOAT_EQ(r.width, 400);
  EXPECT_FLOAT_EQ(r.height, 200);
  EXPECT_FLOAT_EQ(r.x, full.x);
  EXPECT_FLOAT_EQ(r.y, full.y);  // pivot at the bottom: the spare height is above

  object->transform().sizeDelta = {100, 400};  // now too narrow: height shrinks
  r = image->DrawingRect();
  EXPECT_FLOAT_EQ(r.width, 100);
  EXPECT_FLOAT_EQ(r.height, 50);
}

TEST_F(ImageTest, SetNativeSizeUsesTheSpritePixels) {
  object->transform().Stretch();
  image->SetNativeSize();  // no sprite: unchanged
  EXPECT_EQ(object->transform().sizeDelta, (Vec2{0, 0}));

  image->sprite = Sprite::Create(Texture::Create(64, 32), Rect{0, 0, 48, 32}, {0.5f, 0.5f}, 200);
  image->SetNativeSize();
  // Stretched anchors would make sizeDelta an offset from the parent's size, so they are collapsed
  // to one point before it can hold the size itself.
  EXPECT_EQ(object->transform().anchorMax, object->transform().anchorMin);
  // The width comes from the sprite's 48 px region, not the 64 px texture: 48 × 100 / 200 = 24.
  EXPECT_EQ(object->transform().sizeDelta, (Vec2{24, 16}));  // 200 px a unit on a 100 px canvas unit
}

}  // namespace
}  // namespace tesserae
