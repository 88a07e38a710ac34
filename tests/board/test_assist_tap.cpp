// Assisted taps: a near miss on a tiny tile paints the tile the player aimed at, and
// only that; without the setting, or nearer another number's tile, it is an error.
#include <gtest/gtest.h>

#include "board/assist_tap.h"
#include "engine/player_prefs.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using AssistTapTest = BoardTest;

// 8 x 8 of a (number 1) with one b (number 2) at (3, 3) and one c (number 3) at (5, 3).
std::shared_ptr<Texture> AssistPicture() {
  auto t = MakeFilled(8, DefaultLegend().at('a'));
  t->SetPixel32(3, 3, DefaultLegend().at('b'));
  t->SetPixel32(5, 3, DefaultLegend().at('c'));
  return t;
}

TEST_F(AssistTapTest, TheNearestUnpaintedTileOfTheNumberWinsOnlyWithinReachAndNotBehindAnother) {
  Open("assist", AssistPicture());
  const int b = tile(3, 3).index();
  struct Case {
    const char* what;
    Vec2 point;
    float reach;
    int tappedX, tappedY, number;
    int expected;
  };
  const Case cases[] = {
      {"just left of the b tile", {2.9f, 3.5f}, 0.2f, 2, 3, 2, b},
      {"out of reach", {2.9f, 3.5f}, 0.05f, 2, 3, 2, -1},
      {"on a tile of the selected number itself", {3.5f, 3.5f}, 0.5f, 3, 3, 2, -1},
      {"corner: the b tile nearer than the a above", {2.95f, 3.9f}, 0.2f, 2, 3, 2, b},
      {"the a tile above is nearer", {2.8f, 3.98f}, 0.3f, 2, 3, 2, -1},
      {"another number selected", {2.9f, 3.5f}, 0.2f, 2, 3, 3, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AssistTap::Redirect(board(), c.point, c.reach, tile(c.tappedX, c.tappedY).index(), c.number), c.expected)
        << c.what;
  board().PaintTile(b);
  EXPECT_EQ(AssistTap::Redirect(board(), {2.9f, 3.5f}, 0.2f, tile(2, 3).index(), 2), -1) << "a painted tile";
}

TEST_F(AssistTapTest, ANearMissOnATouchScreenPaintsTheAimedTileWithTheSettingOnAndErrsWithItOff) {
  HeadlessOptions o;
  o.mobile = true;
  Start(o);
  Open("assist", AssistPicture());
  SelectNumber(2);
  Vec2 centre = TileScreenPoint(3, 3);
  float tilePx = TileScreenPoint(4, 3).x - centre.x;
  ASSERT_GT(tilePx, 2 * AssistTap::reachCssPx) << "tiles too small on screen for the test";
  // 3 px left of the b tile's left edge: on the a tile beside it.
  Vec2 nearMiss{centre.x - tilePx / 2 - 3, centre.y};

  hw->Tap(nearMiss.x, nearMiss.y);
  EXPECT_FALSE(tile(3, 3).isPainted());
  EXPECT_TRUE(tile(2, 3).isErrored()) << "without the setting the near miss is an error";

  PlayerPrefs::SetInt(AssistTap::prefKey, 1);
  // Far from any b tile, the tap stays an error even with the setting on.
  Vec2 far = TileScreenPoint(1, 1);
  hw->Tap(far.x, far.y);
  EXPECT_TRUE(tile(1, 1).isErrored());
  Vec2 nearMissBelow{centre.x - tilePx / 2 - 3, centre.y + tilePx / 4};
  hw->Tap(nearMissBelow.x, nearMissBelow.y);
  EXPECT_TRUE(tile(3, 3).isPainted());
  EXPECT_EQ(board().ErrorCount(), 2u);
}

}  // namespace
}  // namespace tesserae::testing
