// The create screen warns, before Apply, about the puzzle's colours that the chosen
// colour vision sees alike.
#include <gtest/gtest.h>

#include "create/create_fixture.h"
#include "engine/player_prefs.h"
#include "engine/ui/text.h"

namespace tesserae::testing {
namespace {

using CreateConfusableTest = CreateFixture;

// Halves of an orange red and an olive green that deutan vision sees alike, and a blue
// stripe that stays apart.
std::shared_ptr<Texture> RedGreenPhoto(int side) {
  std::vector<Color32> pixels(static_cast<size_t>(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      pixels[static_cast<size_t>(y) * side + x] = y < side / 8   ? Color32{30, 60, 200, 255}
                                                  : x < side / 2 ? Color32{200, 90, 40, 255}
                                                                 : Color32{110, 130, 30, 255};
  return Texture::FromPixels(side, side, std::move(pixels));
}

TEST_F(CreateConfusableTest, ThePreviewCardWarnsOfThePairsTheChosenVisionSeesAlike) {
  const auto photo = RedGreenPhoto(240);
  struct Case {
    const char* mode;
    bool warned;
  };
  for (Case c : {Case{"Normal", false}, Case{"Deutan", true}, Case{"Tritan", false}}) {
    PlayerPrefs::SetString(ColorVision::prefKey, c.mode);
    Open(photo);
    ASSERT_NE(manager->visionWarning, nullptr);
    EXPECT_EQ(manager->visionWarning->text, c.warned ? std::string(c.mode) + " vision: 1 pair looks alike" : "")
        << c.mode;
    const auto mode = *ColorVision::FromName(c.mode);
    EXPECT_EQ(CreateManager::ConfusablePairs(manager->puzzle, mode).size(), c.warned ? 1u : 0u) << c.mode;
  }
}

}  // namespace
}  // namespace tesserae::testing
