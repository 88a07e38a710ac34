// The accessibility settings: reached from the settings dialog, stored as they are
// switched, and what they change on the painting screen (the left-handed tools, the
// colour-vision preview).
#include <gtest/gtest.h>

#include "app/color_vision_preview.h"
#include "board/handedness.h"
#include "board/pattern_view.h"
#include "dialogs/dialog_controller.h"
#include "engine/player_prefs.h"
#include "engine/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "services/accessibility_settings.h"
#include "tests/library/home_fixture.h"

namespace tesserae::testing {
namespace {

using AccessibilityTest = HomeTest;

// The stored values are read while the dialog is still open, so each switch has to write its
// preference at the tap and not when the dialog closes. The half-second steps let a dialog come up
// before the next tap looks for something in it.
TEST_F(AccessibilityTest, TheSettingsOpenTheAccessibilityDialogWhoseSwitchesAndColourVisionAreStored) {
  Build();
  TapUI(scene.home.settingsButton->gameObject());
  hw->Seconds(0.5);
  TapUI(world().Find("AccessibilityButton"));
  hw->Seconds(0.5);
  ASSERT_NE(world().Find("AccessibilityDialog"), nullptr);
  EXPECT_EQ(world().Find("AssistTapsToggle"), nullptr) << "a mouse needs no assisted taps";

  TapUI(world().Find("PatternsToggle"));
  TapUI(world().Find("LeftHandedToggle"));
  EXPECT_EQ(PlayerPrefs::GetInt(PatternView::prefKey), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(AccessibilitySettings::leftHandedKey), 1);
  // This switch was not tapped, so its key must not exist. A dialog that wrote all its settings
  // together at the first tap would fail here.
  EXPECT_FALSE(PlayerPrefs::HasKey(AccessibilitySettings::reducedMotionKey));

  // One button steps through the modes in this order, one mode a tap. The fifth tap comes round to
  // Normal, so the list ends the cycle as well as naming it.
  const std::vector<std::string> modes{"Protan", "Deutan", "Tritan", "Monochrome", "Normal"};
  for (const std::string& mode : modes) {
    TapUI(world().Find("ColorVisionButton"));
    EXPECT_EQ(PlayerPrefs::GetString(ColorVision::prefKey), mode);
    EXPECT_EQ(world().Find("ColorVisionButton")->Find("Label")->GetComponent<Text>()->text, "Colour vision: " + mode);
  }

  TapUI(world().Find("PreviewButton"));
  hw->Frames(1);
  GameObject* preview = world().Find("ColorVisionPreview");
  ASSERT_NE(preview, nullptr);
  TapUI(preview->Find("Background"));
  hw->Frames(1);
  // Looked up again by name, because the pointer taken above must not be used once the preview is
  // gone.
  EXPECT_EQ(world().Find("ColorVisionPreview"), nullptr) << "a tap closes the preview";
}

TEST_F(AccessibilityTest, LeftHandedToolsSitMirroredAndInsideTheScreen) {
  Build();
  Open("heart");
  GameObject* fill = world().Find("FillToolButton");
  GameObject* picker = world().Find("PickerButton");
  hw->Frames(2);  // the tools take their place above the palette
  // Copies taken before the switch. They are the right-handed places that both later comparisons
  // measure against.
  const Rect rightFill = fill->transform().WorldRect(), rightPicker = picker->transform().WorldRect();
  // The preference is written directly, without the dialog, so the tools must notice the change
  // themselves within the two frames.
  PlayerPrefs::SetInt(AccessibilitySettings::leftHandedKey, 1);
  hw->Frames(2);
  const float w = static_cast<float>(world().screen.width);
  for (auto [o, right] : {std::pair{fill, rightFill}, std::pair{picker, rightPicker}}) {
    Rect r = o->transform().WorldRect();
    SCOPED_TRACE(o->name);
    // On a screen 1080 wide, a tool at x 900 and 100 wide leaves 80 to its right, so its mirrored
    // x is 1080 - (900 + 100) = 80.
    EXPECT_NEAR(r.x, w - (right.x + right.width), 0.5f) << "mirrored about the middle";
    EXPECT_NEAR(r.y, right.y, 0.5f);
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.width, w);
  }
  EXPECT_LT(fill->transform().WorldRect().x, w / 2);
  PlayerPrefs::SetInt(AccessibilitySettings::leftHandedKey, 0);
  hw->Frames(2);
  EXPECT_EQ(fill->transform().WorldRect(), rightFill);
}

TEST_F(AccessibilityTest, WithThePaletteDownTheSideTheToolsStackBesideItsFootOrAtTheLeftEdge) {
  HeadlessOptions o;
  o.width = 2400;
  o.height = 1080;
  // The wide world has to be made before Build, which puts the scene into the current one.
  MakeWorld(o);
  Build();
  Open("heart");
  hw->Frames(2);
  const Rect palette = world().Find("PaletteScroll")->transform().WorldRect();
  GameObject* fill = world().Find("FillToolButton");
  GameObject* picker = world().Find("PickerButton");
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "left-handed" : "right-handed");
    PlayerPrefs::SetInt(AccessibilitySettings::leftHandedKey, left ? 1 : 0);
    hw->Frames(2);
    const Rect f = fill->transform().WorldRect(), p = picker->transform().WorldRect();
    // A column: the picker over the fill, near the bottom edge.
    EXPECT_NEAR(p.center().x, f.center().x, 0.5f);
    // World y grows upwards, so a larger y than the fill's top edge means the picker stands above
    // it.
    EXPECT_GT(p.y, f.yMax());
    EXPECT_LT(f.y, palette.height / 4);
    if (left) {
      EXPECT_LT(f.x, 0.05f * o.width) << "at the left edge";
      EXPECT_GE(f.x, 0);
    } else {
      // The two checks hold the fill's right edge in a narrow band: left of the palette, but by
      // less than 5% of the width, here 120 pixels.
      EXPECT_LT(f.xMax(), palette.x) << "left of the palette";
      EXPECT_GT(f.xMax(), palette.x - 0.05f * o.width) << "beside it";
    }
  }
}

TEST(ColorVisionPreviewTest, ThePictureIsSimulatedAndABigOneIsSampledDown) {
  auto picture = Texture::Create(1000, 10, {200, 40, 40, 255});
  // The last argument limits the width: 1000 becomes 500, and the height is halved with it, from
  // 10 to 5.
  auto seen = SimulatedPicture(picture.get(), ColorVisionMode::Deutan, 500);
  ASSERT_EQ(seen->width(), 500);
  EXPECT_EQ(seen->height(), 5);
  // The picture is a single colour, so it does not matter which source pixels the sampling picks,
  // and one pixel can stand for the whole.
  EXPECT_EQ(seen->GetPixel32(3, 2),
            Color32::From(ColorVision::Simulate(Color32{200, 40, 40, 255}.ToColor(), ColorVisionMode::Deutan)));
  auto chart = SimulatedPicture(nullptr, ColorVisionMode::Normal);
  EXPECT_GT(chart->width(), 1) << "with no picture, a chart";
}

}  // namespace
}  // namespace tesserae::testing
