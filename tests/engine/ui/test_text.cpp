#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace tesserae
