// The overview map: marks exactly the selected number's tiles still to paint, shows
// the painted ones in colour, and a tap on it flies the camera there and closes it.
#include <gtest/gtest.h>

#include "board/board_view.h"
#include "board/overview_map.h"
#include "engine/game_object.h"
#include "engine/ui/image.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using OverviewMapTest = BoardTest;

// 160 x 160 of a (number 1) with four b tiles (number 2) and a transparent corner.
std::shared_ptr<Texture> MapPicture() {
  auto t = MakeFilled(160, DefaultLegend().at('a'));
  for (auto [x, y] : {std::pair{4, 4}, std::pair{150, 150}, std::pair{150, 4}, std::pair{80, 82}})
    t->SetPixel32(x, y, DefaultLegend().at('b'));
  t->SetPixel32(0, 159, {0, 0, 0, 0});
  return t;
}

TEST_F(OverviewMapTest, MarksExactlyTheSelectedNumbersRemainingTiles) {
  Open("map", MapPicture());
  SelectNumber(2);
  board().PaintTile(tile(150, 150).index());
  board().PaintTile(tile(20, 40).index());  // a number-1 tile, painted: shown in colour
  std::vector<int> expected{tile(4, 4).index(), tile(150, 4).index(), tile(80, 82).index()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(OverviewMap::Marked(board(), 2), expected);

  const int scale = OverviewMap::ScaleFor(board().size);
  auto map = OverviewMap::Render(board(), 2, scale);
  ASSERT_EQ(map->width(), 160 * scale);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) {
      Tile t = board().TileAt(x, y);
      const bool marked = t && std::find(expected.begin(), expected.end(), t.index()) != expected.end();
      const Color32 centre = map->GetPixel32(x * scale + scale / 2, y * scale + scale / 2);
      EXPECT_EQ(centre == OverviewMap::kMark, marked) << x << ", " << y;
    }
  EXPECT_EQ(map->GetPixel32(20 * scale, 40 * scale), Color32::From(board().colors[0])) << "painted: its colour";
  EXPECT_EQ(map->GetPixel32(0, 159 * scale).a, 0) << "no tile: clear";
}

TEST_F(OverviewMapTest, ATapOnTheMapFliesThereZoomedInAndClosesIt) {
  Open("map", MapPicture());
  SelectNumber(2);
  GameObject* button = world().Find("MapButton");
  ASSERT_NE(button, nullptr);
  Vec2 p = UIScreenPoint(button);
  hw->Tap(p.x, p.y);
  OverviewMap& map = *screen.overviewMap;
  ASSERT_TRUE(map.IsOpen());

  // A tap at three quarters across and a quarter up the map.
  const Rect r = map.picture->DrawingRect();
  hw->Tap(r.x + 0.75f * r.width, world().screen.height - (r.y + 0.25f * r.height));
  EXPECT_FALSE(map.IsOpen());
  hw->Seconds(OverviewMap::kFlySeconds + 0.1);
  const BoardView view = BoardView::Current(board());
  const Vec3 o = board().transform().position();
  EXPECT_NEAR(view.centre.x, o.x + 120 * Tile::size, Tile::size);
  EXPECT_NEAR(view.centre.y, o.y + 40 * Tile::size, Tile::size);
  EXPECT_LE(view.size, BoardView::NumbersSize(board()));
  EXPECT_TRUE(board().NumbersShown());
}

TEST_F(OverviewMapTest, ATapBesideTheMapOrLeavingTheScreenClosesIt) {
  Open("map", MapPicture());
  screen.overviewMap->Open();
  hw->Frames(1);
  const BoardView before = BoardView::Current(board());
  hw->Tap(10, world().screen.height / 2.0f);
  EXPECT_FALSE(screen.overviewMap->IsOpen());
  hw->Seconds(OverviewMap::kFlySeconds + 0.1);
  EXPECT_NEAR(BoardView::Current(board()).size, before.size, 1e-4f);

  // Open when the screen is left: closed when it comes back.
  screen.overviewMap->Open();
  ShowPaintingScreen(screen, false);
  hw->Frames(1);
  ShowPaintingScreen(screen, true);
  hw->Frames(1);
  EXPECT_FALSE(screen.overviewMap->IsOpen());
}

}  // namespace
}  // namespace tesserae::testing
