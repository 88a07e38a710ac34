// Patterns per number: every built-in picture's palette under each colour vision, the
// numbers found confusable here being exactly those that get patterns; the setting
// that patterns every number; and the one-time toast.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/number_button.h"
#include "board/pattern_view.h"
#include "engine/draw_list.h"
#include "engine/player_prefs.h"
#include "services/color_metrics.h"
#include "services/tile_patterns.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using PatternsTest = BoardTest;

struct Source {
  std::string name;
  Legend legend{{'.', {0, 0, 0, 0}}};
  std::vector<std::string> rows;
};

// A built-in picture's source: its palette lines ("  K 44 32 32") and pixel rows.
Source ReadSource(const std::filesystem::path& path) {
  Source s;
  s.name = path.stem().string();
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line == "palette:" || line == "pixels:") {
      section = line;
      continue;
    }
    if (section == "palette:" && line.size() > 2 && line[0] == ' ') {
      std::istringstream fields(line);
      char key = 0;
      int r = 0, g = 0, b = 0, a = 255;
      fields >> key >> r >> g >> b;
      if (!(fields >> a)) a = 255;
      s.legend[key] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                       static_cast<uint8_t>(a)};
    } else if (section == "pixels:") {
      s.rows.push_back(line);
    }
  }
  return s;
}

std::vector<Source> BuiltIns() {
  std::vector<Source> out;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TESSERAE_SOURCE_DIR) / "pictures"))
    if (entry.path().extension() == ".pic") out.push_back(ReadSource(entry.path()));
  std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
  return out;
}

TEST_F(PatternsTest, EveryBuiltInPicturesConfusableNumbersAreExactlyThePatternedOnesUnderEachColourVision) {
  Start();
  const std::vector<Source> pictures = BuiltIns();
  ASSERT_GE(pictures.size(), 10u);
  int confusableSeen = 0;
  for (ColorVisionMode mode : ColorVision::kModes) {
    PlayerPrefs::SetString(ColorVision::prefKey, std::string(ColorVision::Name(mode)));
    for (const Source& p : pictures) {
      SCOPED_TRACE(p.name + " under " + std::string(ColorVision::Name(mode)));
      Open(p.name, MakePicture(p.rows, p.legend));
      const std::vector<Color>& colors = board().colors;
      std::vector<bool> expected(colors.size(), false);
      for (size_t i = 0; i < colors.size(); ++i)
        for (size_t j = i + 1; j < colors.size(); ++j)
          if (ColorMetrics::DeltaE(ColorVision::Simulate(colors[i], mode), ColorVision::Simulate(colors[j], mode)) <
              ColorVision::kConfusableDeltaE)
            expected[i] = expected[j] = true;
      EXPECT_EQ(board().patterned(), expected);
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(screen.bottomButtons->numButtons[i]->patternShown(), expected[i]) << "button " << i + 1;
      confusableSeen += static_cast<int>(std::count(expected.begin(), expected.end(), true));
      Leave();
    }
  }
  EXPECT_GT(confusableSeen, 0) << "no built-in palette has colours any vision confuses";
}

TEST_F(PatternsTest, TheSettingPatternsEveryNumberAndAnAutomaticPatternIsToldOnce) {
  // Two reds a hair apart: confusable with any vision.
  auto picture = MakePicture({"aab", "abb", "ccc"},
                             {{'a', {200, 40, 40, 255}}, {'b', {203, 42, 41, 255}}, {'c', {40, 80, 220, 255}}});
  Open("alike", picture);
  // Numbered from the bottom row up: c is 1, then a and b.
  EXPECT_EQ(board().patterned(), (std::vector<bool>{false, true, true}));
  // The painting screen alone has no toast: the message goes to the log.
  EXPECT_TRUE(Log::Contains(PatternView::kToldMessage));
  EXPECT_EQ(PlayerPrefs::GetInt(PatternView::toldPrefKey), 1);
  Leave();
  Log::ClearCaptured();
  Open("alike again", picture);
  EXPECT_EQ(board().patterned(), (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(Log::Contains(PatternView::kToldMessage)) << "told once only";

  PlayerPrefs::SetInt(PatternView::prefKey, 1);
  hw->Frames(1);
  EXPECT_EQ(board().patterned(), (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(screen.bottomButtons->numButtons[2]->patternShown());

  // Close up, each unpainted tile gets a quad of the pattern atlas under its number.
  SetZoom(1);
  ASSERT_TRUE(board().NumbersShown());
  DrawListBuilder builder;
  const DrawFrame& frame = builder.Build(world());
  size_t patternQuads = 0;
  for (const DrawList& list : frame.lists)
    for (const DrawCommand& c : list.commands)
      if (c.type == DrawCommand::Type::Triangles && c.texture == TilePatterns::Atlas().get())
        patternQuads += c.count / 6;
  EXPECT_EQ(patternQuads, 9u);
}

}  // namespace
}  // namespace tesserae::testing
