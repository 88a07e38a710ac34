#include "create/image_dragger.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/image.h"
#include "engine/world.h"

namespace tesserae {
namespace {

// A 200-unit frame drawn 4 times larger, with a 300 × 250 photo in it.
class ImageDraggerTest : public ::testing::Test {
 protected:
  ImageDraggerTest() {
    frame = world.CreateUIObject("Frame");
    frame->transform().sizeDelta = {200, 200};
    frame->transform().SetLocalScale({4, 4, 1});
    photo = world.CreateUIObject("Photo", frame);
    Transform& t = photo->transform();
    t.anchorMin = t.anchorMax = {0, 0};
    t.pivot = {0, 0};
    t.sizeDelta = {300, 250};
    image = photo->AddComponent<Image>();
    image->sprite = Sprite::Create(Texture::Create(300, 250));
    dragger = frame->AddComponent<ImageDragger>();
    dragger->target = &t;
  }
  void Drag(Vec2 screenDelta) {
    PointerEventData e;
    e.delta = screenDelta;
    dragger->OnDrag(e);
  }
  Vec2 Position() { return photo->transform().anchoredPosition; }

  World world;
  GameObject* frame = nullptr;
  GameObject* photo = nullptr;
  Image* image = nullptr;
  ImageDragger* dragger = nullptr;
};

TEST_F(ImageDraggerTest, ScreenPixelsBecomeFrameUnitsAndTheEdgesHold) {
  Drag({-40, -20});
  EXPECT_EQ(Position(), (Vec2{-10, -5}));
  Drag({-4000, -4000});
  EXPECT_EQ(Position(), (Vec2{-100, -50}));  // the photo's far corner on the frame's
  Drag({4000, 4000});
  EXPECT_EQ(Position(), (Vec2{0, 0}));
}

TEST_F(ImageDraggerTest, CoveringCountsTheScaleAndThePivot) {
  Transform& t = photo->transform();
  t.SetLocalScale({2, 2, 1});  // 600 × 500 shown
  t.pivot = {0.5f, 0.5f};
  t.anchoredPosition = {1000, -1000};  // its centre, far up and left of the frame
  dragger->KeepCovering();
  // Lower-left corner clamped to (0, 200 − 500): the centre is 300, 250 from it.
  EXPECT_EQ(Position(), (Vec2{300, -50}));
}

TEST_F(ImageDraggerTest, NothingMovesWithoutAPhoto) {
  image->sprite = nullptr;
  Drag({-40, -40});
  EXPECT_EQ(Position(), (Vec2{0, 0}));
}

}  // namespace
}  // namespace tesserae
