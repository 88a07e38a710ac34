#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/font_metrics.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace tesserae {
namespace {

// One unit a byte, so a measured width says which path measured it.
class ByteMetrics : public FontMetrics {
 public:
  float MeasureWidth(std::string_view utf8, float fontSize) override { return utf8.size() * fontSize; }
  float LineHeight(float fontSize) override { return fontSize * 2; }
};

class TextTest : public ::testing::Test {
 protected:
  TextTest() { text = w.CreateUIObject("Label")->AddComponent<Text>(); }
  World w;
  Text* text;
};

TEST_F(TextTest, DefaultsAreCentredFortyUnitsAndCatchThePointer) {
  EXPECT_EQ(text->fontSize, 40);
  EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
  EXPECT_TRUE(text->raycastTarget);
}

TEST_F(TextTest, PreferredSizeWithoutFontMetricsUsesTheFixedAdvance) {
  text->text = "Tiles";
  EXPECT_FLOAT_EQ(text->preferredWidth(), 5 * 0.55f * 40);
  text->text = "\xC3\xA9t\xC3\xA9";  // "été": three code points, five bytes
  EXPECT_FLOAT_EQ(text->preferredWidth(), 3 * 0.55f * 40);
  text->text = "ab\nabcd\n";  // widest line wins; a trailing newline is an empty line
  EXPECT_FLOAT_EQ(text->preferredWidth(), 4 * 0.55f * 40);
  EXPECT_EQ(text->lineCount(), 3);
  EXPECT_FLOAT_EQ(text->preferredHeight(), 3 * 40 * 1.2f);
  text->text.clear();
  EXPECT_EQ(text->preferredWidth(), 0);
  EXPECT_EQ(text->preferredHeight(), 0);
}

TEST_F(TextTest, PreferredSizeUsesTheBackendsFontMetricsWhenSet) {
  ByteMetrics metrics;
  w.services.fontMetrics = &metrics;
  text->text = "\xC3\xA9t\xC3\xA9\nab";
  text->fontSize = 10;
  EXPECT_FLOAT_EQ(text->preferredWidth(), 50);
  EXPECT_FLOAT_EQ(text->preferredHeight(), 2 * 20);
}

// ByteMetrics: a byte is fontSize wide, a line 2 × fontSize tall. A 20-unit font in
// a box of `w` × `h`; the floor is 12 (60 %), above the 10 CSS pixels of a canvas
// unit a pixel.
struct FitCase {
  const char* name;
  std::string text;
  float w, h;
  std::vector<std::string> lines;
  float size;
  bool fits;
};

class TextFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(TextFit, WrapsThenShrinksThenCutsWithAnEllipsis) {
  const FitCase& c = GetParam();
  World w;
  ByteMetrics metrics;
  w.services.fontMetrics = &metrics;
  Text* text = w.CreateUIObject("Label")->AddComponent<Text>();
  text->fontSize = 20;
  text->text = c.text;
  text->transform().sizeDelta = {c.w, c.h};
  const Text::Fitted& f = text->Fit();
  EXPECT_EQ(f.lines, c.lines);
  EXPECT_NEAR(f.fontSize, c.size, 1e-3);
  EXPECT_EQ(f.fits, c.fits);
  EXPECT_EQ(f.ellipsis, !c.fits);
  if (c.fits && c.w > 0) {
    EXPECT_LE(f.width, c.w + 0.5f);
    EXPECT_LE(f.height, c.h + 0.5f);
  }
}

constexpr float kFiveSteps = 20 * 0.95f * 0.95f * 0.95f * 0.95f * 0.95f;

INSTANTIATE_TEST_SUITE_P(
    Boxes, TextFit,
    ::testing::Values(FitCase{"RoomToSpare", "ab cd", 200, 40, {"ab cd"}, 20, true},
                      FitCase{"WrapsAtSpacesFirst", "ab cd ef", 120, 120, {"ab cd", "ef"}, 20, true},
                      FitCase{"NewlinesStay", "ab\ncd", 200, 80, {"ab", "cd"}, 20, true},
                      // Two lines are too tall, one too wide at 20: 5 % steps until one line fits.
                      FitCase{"ShrinksWhenWrappingIsNotEnough", "ab cd", 80, 40, {"ab cd"}, kFiveSteps, true},
                      FitCase{"EllipsisOnlyAtTheFloor", "abcdefghij", 60, 24, {"ab\u2026"}, 12, false},
                      FitCase{"LinesLeftOutMarkTheLastKept", "ab cd ef", 60, 24, {"ab\u2026"}, 12, false},
                      FitCase{"NoBoxDrawsItAsItIs", "abc def", 0, 0, {"abc def"}, 20, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFitFloor, NeverShrinksBelowTenCssPixelsOnScreen) {
  World w;
  w.screen.pixelRatio = 2;
  ByteMetrics metrics;
  w.services.fontMetrics = &metrics;
  GameObject* canvas = w.CreateUIObject("Canvas");
  canvas->transform().SetLocalScale({0.5f, 0.5f, 1});  // a canvas unit is half a screen pixel
  Text* text = w.CreateUIObject("Label", canvas)->AddComponent<Text>();
  text->fontSize = 50;
  text->text = "abcdefghij";
  text->transform().sizeDelta = {200, 200};
  // 10 CSS pixels = 20 screen pixels = 40 canvas units: above 60 % of 50.
  EXPECT_FLOAT_EQ(text->Fit().fontSize, 40);
  EXPECT_FALSE(text->Fit().fits);
}

}  // namespace
}  // namespace tesserae
