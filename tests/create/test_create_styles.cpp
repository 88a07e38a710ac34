// The create screen's two styles: Classic (the plain merge, the default) and Smooth,
// chosen on the screen and remembered, with the preview card's description.
#include <gtest/gtest.h>

#include "create/color_merger.h"
#include "create/create_fixture.h"
#include "engine/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace tesserae::testing {
namespace {

// Soft blobs of colour over a gradient: a small photo with more colours than a puzzle.
std::shared_ptr<Texture> SoftPhoto(int width, int height) {
  // Red climbs with x from 0 to just under 255 and green with y from 120 to at most 209, while
  // blue wraps at 256, so neighbouring pixels differ and the photo holds far more colours than the
  // 12 a smooth puzzle is later allowed.
  std::vector<Color32> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] = {static_cast<uint8_t>(x * 255 / width),
                                                    static_cast<uint8_t>(120 + (y * 90 / height)),
                                                    static_cast<uint8_t>((x * y) % 256), 255};
  return Texture::FromPixels(width, height, std::move(pixels));
}

class CreateStyleTest : public CreateFixture {
 protected:
  // Gives null when no object has the name or the object has no Button. The tests invoke onClick
  // on the result directly, so the name must be one the screen uses.
  Button* ButtonNamed(const std::string& name) {
    GameObject* o = world().Find(name);
    return o ? o->GetComponent<Button>() : nullptr;
  }
};

TEST_F(CreateStyleTest, ClassicOnFirstUseThenTheLastChoiceIsRememberedWithItsSettings) {
  Open(PatternTexture(300, 200));
  EXPECT_EQ(manager->settings.style, CreateStyle::Classic);
  EXPECT_FALSE(manager->coloursSlider->gameObject()->activeInHierarchy()) << "colours are Smooth's alone";

  // Clicking the button, instead of calling SetStyle, also tests that the button is wired to the
  // style and that the choice is written to PlayerPrefs.
  ButtonNamed("StyleSmoothButton")->onClick.Invoke();
  manager->coloursSlider->SetValue(9);
  ButtonNamed("DitherButton")->onClick.Invoke();
  EXPECT_EQ(PlayerPrefs::GetInt(CreateManager::kStyleKey), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(CreateManager::kColoursKey), 9);
  EXPECT_EQ(PlayerPrefs::GetInt(CreateManager::kDitherKey), 1);

  // Shown again (which resets the screen): the choices stay.
  screen->SetActive(false);
  // Wipes the settings in memory while the screen is hidden, so the style, colour count and dither
  // seen after it is shown again have to come from the stored preferences.
  manager->settings = {};
  screen->SetActive(true);
  EXPECT_EQ(manager->settings.style, CreateStyle::Smooth);
  EXPECT_EQ(manager->settings.colours, 9);
  EXPECT_EQ(manager->settings.dither, DitherMode::Ordered);
  EXPECT_EQ(manager->coloursSlider->value(), 9);
  EXPECT_TRUE(manager->coloursSlider->gameObject()->activeInHierarchy());
}

TEST_F(CreateStyleTest, SmoothApplyStoresThePuzzleTheMakerMakesOfTheFramedPhoto) {
  const auto photo = SoftPhoto(640, 480);
  Open(photo);
  manager->SetStyle(CreateStyle::Smooth);
  manager->coloursSlider->SetValue(12);
  manager->slider->SetValue(8);  // divisor 3: a 66 × 66 grid
  // The frame at zoom 1 is the centred 200 × 200 of a 267 × 200 resize: photo pixels
  // 79 … 559 across, all 480 rows.
  const PhotoRect crop = CreateManager::PhotoCrop(33, 0, 200, {267, 200}, {640, 480});
  // The photo was shrunk by about 480 / 200 = 2.4, so the offset of 33 is about 79.2 photo pixels,
  // cut to 79, and the 200 of the frame are 480.
  EXPECT_EQ(crop.x, 79);
  EXPECT_EQ(crop.width, 480);
  // Built straight from the photo, without the screen, as the reference for both the preview text
  // and the saved files. The 66 is 200 / 3 rounded down.
  const Puzzle expected =
      PuzzleMaker::MakeSmooth(PuzzleMaker::Source::Of(photo), crop, 66, {CreateStyle::Smooth, 12, DitherMode::None});
  ASSERT_EQ(expected.width, 66);
  EXPECT_LE(expected.stats.colours, 12);
  // Searching backwards from position 0 can match only at the very start, so this is a test that
  // the text begins with the tile count.
  EXPECT_EQ(manager->statsText->text.rfind(std::to_string(expected.stats.tiles) + " tiles, ", 0), 0u)
      << manager->statsText->text;
  EXPECT_NE(manager->coloursLabel->text.find("recommended"), std::string::npos);

  manager->Apply();
  ImageResult color = ImageCodec::LoadFile(DataPath("colorImage_c1.png"));
  ImageResult grey = ImageCodec::LoadFile(DataPath("grayImage_c1.png"));
  ASSERT_TRUE(color && grey);
  // PNG keeps pixels exactly, so the loaded files can be compared byte for byte with the puzzle.
  EXPECT_EQ(color.texture->GetPixels32(), expected.color) << "Apply merges nothing more";
  EXPECT_EQ(grey.texture->GetPixels32(), expected.gray);
  EXPECT_EQ(PlayerPrefs::GetString("mycreate_items"), "c1");
}

TEST_F(CreateStyleTest, SwitchingStyleRebuildsThePreviewAndClassicIsThePlainMerge) {
  Open(SoftPhoto(200, 200));
  manager->slider->SetValue(6);  // divisor 5: 40 × 40
  // A copy, because the style switches below rebuild the screen's own grid.
  const std::vector<Color32> classicGrid = manager->colorTextureColors;
  const std::string classicStats = manager->statsText->text;
  manager->SetStyle(CreateStyle::Smooth);
  EXPECT_NE(manager->colorTextureColors, classicGrid);
  EXPECT_NE(manager->statsText->text, classicStats);
  manager->SetStyle(CreateStyle::Classic);
  EXPECT_EQ(manager->colorTextureColors, classicGrid);
  // In Classic the screen keeps the unmerged grid in colorTextureColors and the merged one in
  // puzzle.color. Merge works in place, so it gets its own copy.
  std::vector<Color32> merged = classicGrid;
  ColorMerger::Merge(merged, 40);
  EXPECT_EQ(manager->puzzle.color, merged);
  EXPECT_EQ(manager->statsText->text, classicStats);
}

TEST_F(CreateStyleTest, TheMakersPuzzleIsTheScreensAsItOpens) {
  const auto portrait = SoftPhoto(300, 420);
  for (CreateStyle style : {CreateStyle::Classic, CreateStyle::Smooth}) {
    SCOPED_TRACE(PuzzleMaker::StyleName(style));
    // Set before Open, so the preview is built in this style from the start and not rebuilt by a
    // later switch.
    manager->SetStyle(style);
    Open(portrait);
    const Puzzle made = CreateManager::MakeFramed(portrait, manager->colorTexture->width(), manager->settings);
    EXPECT_EQ(manager->colorTexture->width(), 40);
    EXPECT_EQ(made.color, manager->puzzle.color);
    EXPECT_EQ(made.gray, manager->grayTexture->GetPixels32());
  }
}

}  // namespace
}  // namespace tesserae::testing
