// The arrows to the last tiles: shown only for a number with few tiles left, one for
// each out-of-view direction, pointing at the tile, gone once it is in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "board/edge_arrows.h"
#include "engine/game_object.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using EdgeArrowsTest = BoardTest;

TEST(EdgeArrowsRuleTest, FewMeansAtMostTwentyOrUnderOnePercent) {
  struct Case {
    int left, total;
    bool few;
  };
  for (Case c : {Case{0, 10, false}, Case{1, 1, true}, Case{20, 1000, true}, Case{21, 1000, false},
                 Case{21, 3000, true}, Case{10000, 1000001, true}, Case{10001, 1000000, false}})
    EXPECT_EQ(EdgeArrows::FewLeft(c.left, c.total), c.few) << c.left << " of " << c.total;
}

// 32 x 32 of a (number 1) with three b tiles (number 2) near three corners.
std::shared_ptr<Texture> ArrowsPicture() {
  auto t = MakeFilled(32, DefaultLegend().at('a'));
  for (auto [x, y] : {std::pair{1, 1}, std::pair{30, 30}, std::pair{30, 1}})
    t->SetPixel32(x, y, DefaultLegend().at('b'));
  return t;
}

TEST_F(EdgeArrowsTest, ArrowsPointAtTheTilesOutOfViewAndVanishOnceTheyAreInView) {
  Open("arrows", ArrowsPicture());
  SelectNumber(2);
  EdgeArrows& arrows = *screen.edgeArrows;
  hw->Frames(1);
  EXPECT_TRUE(arrows.arrows().empty()) << "the whole picture is in view";

  SetZoom(1);
  hw->Frames(1);
  ASSERT_EQ(arrows.arrows().size(), 3u);
  const Rect free = arrows.FreeArea();
  for (const EdgeArrows::Arrow& a : arrows.arrows()) {
    // Inside the free area, on the line from its centre towards the tile.
    EXPECT_GE(a.at.x, free.x);
    EXPECT_LE(a.at.x, free.x + free.width);
    EXPECT_GE(a.at.y, free.y);
    EXPECT_LE(a.at.y, free.y + free.height);
    Tile t = board().tiles()[static_cast<size_t>(a.tile)];
    EXPECT_EQ(t.number(), 2);
    Vec2 p = TileScreenPoint(t.x(), t.y());  // top-left origin
    Vec2 towards{p.x - free.center().x, (world().screen.height - p.y) - free.center().y};
    EXPECT_NEAR(a.angle, std::atan2(towards.y, towards.x), 1e-3f);
  }
  int shown = 0;
  for (Transform* child : screen.edgeArrows->transform().children()) shown += child->gameObject->activeSelf();
  EXPECT_EQ(shown, 3) << "one arrow object a direction";

  const int target = arrows.arrows()[0].tile;
  arrows.FlyTo(0);
  hw->Seconds(EdgeArrows::kFlySeconds + 0.1);
  EXPECT_EQ(arrows.arrows().size(), 2u);
  for (const EdgeArrows::Arrow& a : arrows.arrows()) EXPECT_NE(a.tile, target) << "the tile flown to is in view";
}

TEST_F(EdgeArrowsTest, TheLastTilesOfANumberThatIsMostOfThePictureAreFoundAmongItsPaintedOnes) {
  // 33 x 33 of a but one b: a is most of the picture, and is painted all but three
  // tiles, the last by index (32, 32) in the picture's last, short group of eight.
  auto picture = MakeFilled(33, DefaultLegend().at('a'));
  picture->SetPixel32(16, 16, DefaultLegend().at('b'));
  Open("most", picture);
  ASSERT_EQ(GameState::selectedNumber, 1);
  const std::vector<std::pair<int, int>> left = {{1, 1}, {31, 1}, {32, 32}};
  for (Tile t : board().tiles())
    if (t.number() == 1 && std::find(left.begin(), left.end(), std::pair{t.x(), t.y()}) == left.end())
      board().PaintTile(t.index());
  SetZoom(1);
  hw->Frames(1);
  std::vector<std::pair<int, int>> pointed;
  for (const EdgeArrows::Arrow& a : screen.edgeArrows->arrows()) {
    Tile t = board().tiles()[static_cast<size_t>(a.tile)];
    pointed.emplace_back(t.x(), t.y());
  }
  std::sort(pointed.begin(), pointed.end());
  EXPECT_EQ(pointed, left);
}

TEST_F(EdgeArrowsTest, ANumberWithManyTilesLeftGetsNoArrows) {
  Open("arrows", ArrowsPicture());
  SetZoom(1);
  hw->Frames(1);
  EXPECT_EQ(GameState::selectedNumber, 1);
  EXPECT_TRUE(screen.edgeArrows->arrows().empty()) << "number 1 has 1021 tiles left";
}

}  // namespace
}  // namespace tesserae::testing
