/*
 * Plays the create screen on a headless world by tapping its named objects, then reads the results
 * from the manager wired to it, the game state and the active flags. The first test checks the
 * links between objects that the other two lean on. Those open a generated picture before they
 * tap, and some results are read only after a further frame has run.
 */
#include "app/create_screen_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "create/create_fixture.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"

namespace tesserae::testing {
namespace {

// Taps the middle of a named object of the screen, as a player would.
class CreateScreenBuilderTest : public CreateFixture {
 protected:
  GameObject* Named(const std::string& name) {
    GameObject* o = screen->Find(name);
    EXPECT_NE(o, nullptr) << name;
    return o;
  }
  // World rectangles measure y up from the bottom while a tap measures it down from the top, so
  // the centre is flipped: on a screen 1920 high, a centre at 300 is tapped at 1620.
  void TapOn(const std::string& name) {
    const Rect r = Named(name)->transform().WorldRect();
    hw.Tap(r.center().x, static_cast<float>(world().screen.height) - r.center().y);
  }
};

TEST_F(CreateScreenBuilderTest, TheScreenIsWiredToItsManager) {
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(screen->GetComponent<CreateManager>(), manager);
  EXPECT_EQ(manager->image->gameObject(), Named("FrameSpace/Photo"));
  EXPECT_EQ(manager->preview->gameObject()->name, "Preview");
  EXPECT_EQ(manager->applyButton->gameObject()->name, "ApplyButton");
  EXPECT_EQ(manager->slider->gameObject()->name, "PixelSizeSlider");
  EXPECT_NE(manager->testTexture, nullptr);
  // The frame is 200 units drawn 800 canvas units wide.
  EXPECT_EQ(Named("FrameSpace")->transform().WorldRect().width, 800);
}

TEST_F(CreateScreenBuilderTest, TheButtonsZoomApplyAndGoBack) {
  Open(PatternTexture(400, 400));
  TapOn("ZoomInButton");
  EXPECT_NEAR(manager->scale, 1.2f, 1e-6);
  hw.Frames(1);
  // The frame's 200 units at scale 1.2 come to 200 / 1.2 = 166.7, rounded to 167.
  EXPECT_EQ(manager->frameTexture->width(), 167);
  TapOn("ZoomOutButton");
  EXPECT_EQ(manager->scale, 1.0f);

  TapOn("ApplyButton");
  EXPECT_EQ(GameState::libraryItemName, "c1");
  hw.Frames(1);
  EXPECT_TRUE(canvasMain->activeSelf());

  // Back home, where the create tab shows its screen again.
  canvasMain->SetActive(false);
  canvas->SetActive(true);
  screen->SetActive(false);
  list->SetActive(false);
  screen->SetActive(true);
  TapOn("ApplyButton");  // not interactable without a photo
  EXPECT_EQ(GameState::libraryItemName, "c1");
  TapOn("CreateBackButton");
  EXPECT_FALSE(screen->activeSelf());
  EXPECT_TRUE(list->activeSelf());
}

TEST_F(CreateScreenBuilderTest, MovingTheSliderRebuildsTheGrid) {
  Open(PatternTexture(200, 200));
  // The opening grid has 200 / 5 = 40 columns. The right end of the slider gives 200 / 1 = 200 and
  // the left end 200 / 10 = 20.
  EXPECT_EQ(manager->colorTexture->width(), 40);
  const Rect track = Named("PixelSizeSlider")->transform().WorldRect();
  const float y = static_cast<float>(world().screen.height) - track.center().y;
  hw.Tap(track.xMax() - 2, y);  // the right end: divisor 1, the whole crop
  EXPECT_EQ(manager->slider->value(), 10);
  EXPECT_EQ(manager->colorTexture->width(), 200);
  hw.Tap(track.x + 2, y);
  EXPECT_EQ(manager->colorTexture->width(), 20);
}

}  // namespace
}  // namespace tesserae::testing
