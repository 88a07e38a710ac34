// The picture scan agrees with the board: same tiles, same order, same numbers.
#include <gtest/gtest.h>

#include "engine/picture_scan.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using PictureScanTest = BoardTest;

// The board and the scan are built separately from one picture and compared index by index, so a
// difference in order fails as surely as one in position or number.
TEST_F(PictureScanTest, MatchesTheBoardsTilesAndNumbers) {
  auto pic = MakePicture({
      ".abc",
      "baWa",
      "ccab",
      "d..a",
  });
  Start();
  Open("scan", pic);
  PictureScan scan(*pic);
  // Stops the test on a mismatch, since the loop indexes the board's tiles by the scan's count.
  ASSERT_EQ(scan.pixels.size(), board().tiles().size());
  for (size_t i = 0; i < scan.pixels.size(); ++i) {
    const Tile t = board().tiles()[i];
    EXPECT_EQ(scan.X(i), t.x());
    EXPECT_EQ(scan.Y(i), t.y());
    EXPECT_EQ(scan.numbers[i], t.number());
  }
  ASSERT_EQ(scan.colors.size(), board().colors.size());
  for (size_t k = 0; k < scan.colors.size(); ++k) EXPECT_EQ(scan.colors[k].ToColor(), board().colors[k]);
}

}  // namespace
}  // namespace tesserae::testing
