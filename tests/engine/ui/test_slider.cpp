/*
 * Drives a slider with queued mouse events and direct setter calls, checking its value, the
 * anchors it gives the fill and handle, and the changes it reports. The fixture starts the value
 * at 0.5 and records onValueChanged calls in a list, so tests can count notifications. Pointer
 * helpers queue one event and run a frame to deliver it; a press acts where the last move left the
 * pointer.
 */
#include "engine/ui/slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/game_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "tests/support/frame_step.h"

namespace tesserae {
namespace {

using testing::kDt;

// A 400 × 40 track from x 340 to 740 at y 960, with a fill and a 20-wide handle, laid
// out as a standard slider: each in its own stretched area.
class SliderTest : public ::testing::Test {
 protected:
  SliderTest() {
    GameObject* root = w.CreateUIObject("Canvas");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    GameObject* o = w.CreateUIObject("Slider", root);
    o->transform().sizeDelta = {400, 40};
    // Canvas units equal pixels here: 540 ± 200 gives the track's 340 to 740, and a value v puts
    // the handle's centre at 340 + 400v.
    o->transform().SetPosition({540, 960, 0});
    o->AddComponent<Image>();
    slider = o->AddComponent<Slider>();
    GameObject* fillArea = w.CreateUIObject("Fill Area", o);
    fillArea->transform().Stretch();
    GameObject* fill = w.CreateUIObject("Fill", fillArea);
    fill->transform().Stretch();
    GameObject* handleArea = w.CreateUIObject("Handle Slide Area", o);
    handleArea->transform().Stretch();
    GameObject* handle = w.CreateUIObject("Handle", handleArea);
    // No extra height: the slider stretches the handle's y anchors from 0 to 1, so it takes the
    // area's 40.
    handle->transform().sizeDelta = {20, 0};
    slider->fillRect = &fill->transform();
    slider->handleRect = &handle->transform();
    slider->SetValueWithoutNotify(0.5f);
    slider->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
    w.Step(kDt);
  }
  void Move(float x) {
    w.input.QueueMouseMove({x, 960});
    w.Step(kDt);
  }
  void Press(bool down) {
    w.input.QueueMouseButton(0, down);
    w.Step(kDt);
  }
  World w;
  Slider* slider;
  std::vector<float> changes;
};

TEST_F(SliderTest, PressOnTheTrackJumpsThereAndPlacesFillAndHandle) {
  // x 440 is outside the handle, which covers 530 to 550 at value 0.5, so this press jumps instead
  // of grabbing.
  Move(340 + 400 * 0.25f);
  Press(true);
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  EXPECT_EQ(changes, (std::vector<float>{0.25f}));
  EXPECT_EQ(slider->fillRect->anchorMin, (Vec2{0, 0}));
  EXPECT_EQ(slider->fillRect->anchorMax, (Vec2{0.25f, 1}));
  EXPECT_EQ(slider->handleRect->anchorMin, (Vec2{0.25f, 0}));
  EXPECT_EQ(slider->handleRect->anchorMax, (Vec2{0.25f, 1}));
  EXPECT_NEAR(slider->handleRect->WorldRect().center().x, 440, 1e-3);
  Press(false);
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(SliderTest, GrabbingTheHandleKeepsItUnderTheFingerAndFollowsWithoutAThreshold) {
  Move(545);  // 5 right of the handle's centre
  Press(true);
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  EXPECT_TRUE(changes.empty());
  // The 5 px grab offset is kept: the centre goes to 544, and (544 - 340) / 400 = 0.51.
  Move(549);  // 4 px: well under the drag threshold
  EXPECT_NEAR(slider->value(), 0.51f, 1e-5);
  Move(2000);  // past the end clamps
  EXPECT_FLOAT_EQ(slider->value(), 1);
  Press(false);
  Move(400);
  EXPECT_FLOAT_EQ(slider->value(), 1);  // released: the pointer no longer drives it
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(SliderTest, NonInteractableSliderIgnoresThePointer) {
  slider->interactable = false;
  // Off the handle, so an interactable slider would jump to (400 - 340) / 400 = 0.15.
  Move(400);
  Press(true);
  Move(420);
  Press(false);
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  EXPECT_TRUE(changes.empty());
}

TEST_F(SliderTest, ValuesAreClampedRoundedAndNotifiedOnlyWhenTheyChange) {
  slider->minValue = 2;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  struct Case {
    float set;
    float value;
  };
  // Each result differs from the one before, so each set notifies once; -5 and 40 are clamped to
  // the ends of the range.
  for (Case c : {Case{3.4f, 3}, Case{3.6f, 4}, Case{-5, 2}, Case{40, 10}}) {
    slider->SetValue(c.set);
    EXPECT_EQ(slider->value(), c.value) << c.set;
  }
  EXPECT_EQ(changes, (std::vector<float>{3, 4, 2, 10}));
  slider->SetValue(10);  // unchanged: no call
  slider->SetValueWithoutNotify(6);
  EXPECT_EQ(slider->value(), 6);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
  EXPECT_EQ(changes.size(), 4u);
  slider->maxValue = 5;  // a narrowed range clamps what is read
  EXPECT_EQ(slider->value(), 5);
  // An empty range would make the fraction 0 / 0, so the normalized value has to be 0 by rule.
  slider->minValue = slider->maxValue;
  EXPECT_EQ(slider->normalizedValue(), 0);
}

}  // namespace
}  // namespace tesserae
