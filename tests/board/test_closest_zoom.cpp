// The closest zoom shows a tile at least 40 CSS px big on every screen shape, and keeps
// the reference phone's zoom where that already does.
#include <gtest/gtest.h>

#include "board/board_view.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using ClosestZoomTest = BoardTest;

TEST_F(ClosestZoomTest, ATileReachesFortyCssPixelsAtTheClosestZoomOnEveryShape) {
  struct Case {
    int width, height;
    float ratio;
    float expectedMin;  // 0: closer than the scene's 0.8
  };
  for (Case c : {Case{1080, 1920, 3, 0.8f}, Case{2532, 1170, 3, 0}, Case{2732, 2048, 2, 0.8f}, Case{1280, 800, 1, 0.8f},
                 Case{540, 960, 1, 0.8f}, Case{360, 640, 1, 0.8f}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    HeadlessOptions o;
    o.width = c.width;
    o.height = c.height;
    o.pixelRatio = c.ratio;
    o.mobile = c.ratio > 1;
    Start(o);
    Open("zoom", MakeFilled(256, DefaultLegend().at('a')));
    // As close as the camera goes (touch screens have no slider: asked directly).
    BoardView::Apply(board(), {BoardView::Current(board()).centre, 0});
    hw->Frames(1);
    const float tilePx = Tile::size * static_cast<float>(c.height) / (2 * screen.boardCam->orthographicSize);
    const float tileCss = tilePx / c.ratio;
    EXPECT_GE(tileCss, Board::closestTileCssPx - 0.5f);
    if (c.expectedMin > 0) {
      EXPECT_FLOAT_EQ(board().minOrthographicSize, c.expectedMin);
    }
    hw.reset();
  }
}

}  // namespace
}  // namespace tesserae::testing
