// The palette bar on the real painting screen, with the board it drives.
#include <gtest/gtest.h>

#include <utility>

#include "board/number_button.h"
#include "board/snap_scroll_rect.h"
#include "board_fixture.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"

namespace tesserae::testing {
namespace {

using PaletteOnBoardTest = BoardTest;

TEST_F(PaletteOnBoardTest, TappingAButtonHighlightsThatNumbersTiles) {
  Open("palette", MakePicture({
                      "abca",
                      "abcb",
                      "aabb",
                  }));
  BottomButtons& bar = *screen.bottomButtons;
  // Buttons are numbered from the bottom row up, so "aabb" makes a 1 and b 2, and c from the row
  // above is 3.
  ASSERT_EQ(bar.numButtons.size(), 3u);
  // The bar sits on the bottom edge, full width, over the drag surface.
  Rect view = bar.scrollRect->transform().WorldRect();
  EXPECT_NEAR(view.y, 0, 1e-3);
  EXPECT_NEAR(view.width, static_cast<float>(world().screen.width), 1e-2);
  Vec2 p = UIScreenPoint(bar.numButtons[1]->gameObject());
  // Tap points measure y from the top of the screen while the raycast measures it from the bottom,
  // hence the flip by the screen height.
  auto hits = world().eventSystem().RaycastAll({p.x, static_cast<float>(world().screen.height) - p.y});
  ASSERT_FALSE(hits.empty());
  // The button has to come first among the hits, or the drag surface beneath it would take the
  // tap.
  EXPECT_EQ(hits.front(), bar.numButtons[1]->gameObject());

  // Sounds played before the selection are counted first, so that only the difference is tested
  // and exactly one click belongs to the tap.
  int clicks = 0;
  for (auto& play : hw->platform().audio().plays) clicks += play.clip == "ButtonDefault";
  SelectNumber(2);
  EXPECT_EQ(GameState::selectedColor, board().colors[1]);
  EXPECT_EQ(bar.selectionTr->parent(), &bar.numButtons[1]->transform());
  EXPECT_TRUE(bar.selectionTr->gameObject->activeInHierarchy());
  // numTiles holds the tiles still to paint. Nothing is painted yet, so for number 2 that is all
  // five b tiles.
  ASSERT_EQ(board().HighlightedTiles().size(), static_cast<size_t>(board().numTiles.at(2)));
  for (Tile t : board().HighlightedTiles()) EXPECT_EQ(t.number(), 2);
  int after = 0;
  for (auto& play : hw->platform().audio().plays) after += play.clip == "ButtonDefault";
  EXPECT_EQ(after, clicks + 1);
}

TEST_F(PaletteOnBoardTest, ANumberFinishedWhilePaintingStaysCheckedWhenTheScreenTurns) {
  Open("turned", MakePicture({
                     "ab",
                     "ab",
                 }));
  const int done = tile(0, 0).number();
  SelectNumber(done);
  TapTile(0, 0);
  TapTile(0, 1);
  // The left column is the whole of this number, so two taps bring its remaining count to 0.
  ASSERT_EQ(board().numTiles.at(done), 0);
  std::swap(world().screen.width, world().screen.height);
  // The safe area is stored apart from the width and height, so it is set to match the turned
  // screen before the next frame lays out the bar.
  world().screen.safeArea = {0, 0, static_cast<float>(world().screen.width), static_cast<float>(world().screen.height)};
  hw->Frames(2);
  // The bar is made again for the new shape: the finished number's button with it.
  const BottomButtons& bar = *screen.bottomButtons;
  ASSERT_EQ(bar.numButtons.size(), 2u);
  const NumberButton& button = *bar.numButtons[static_cast<size_t>(done - 1)];
  EXPECT_TRUE(button.isComplete);
  EXPECT_TRUE(button.checkedIcon->gameObject()->activeInHierarchy());
  EXPECT_FALSE(button.gameObject()->GetComponent<Button>()->interactable);
  // With numbers 1 and 2 the other one is 3 - done, at index 2 - done: for done = 1 that is index
  // 1.
  EXPECT_FALSE(bar.numButtons[static_cast<size_t>(2 - done)]->isComplete);
}

TEST_F(PaletteOnBoardTest, ManyColoursMakeSwipeablePages) {
  Open("many", MakeManyColours(30, 8));  // 30 colours and white
  BottomButtons& bar = *screen.bottomButtons;
  auto* snap = bar.scrollRect->gameObject()->GetComponent<SnapScrollRect>();
  ASSERT_NE(snap, nullptr);
  ASSERT_GE(snap->screens, 2);
  EXPECT_EQ(static_cast<int>(bar.scrollRect->content->childCount()), snap->screens);
  EXPECT_EQ(snap->index, 0);

  // A flick to the left shows the second page, whose first button then takes taps.
  Rect view = bar.scrollRect->transform().WorldRect();
  float y = static_cast<float>(world().screen.height) - view.center().y;
  hw->Drag(view.center().x + 150, y, view.center().x - 150, y, 4);
  EXPECT_EQ(snap->index, 1);
  // The index changes as soon as the flick ends, but the content is still sliding, so its position
  // is compared only after a wait.
  hw->Seconds(2);
  EXPECT_NEAR(bar.scrollRect->horizontalNormalizedPosition(), snap->points[1], 1e-3);
  int perPage = bar.scrollRect->content->GetChild(0)->childCount();
  ASSERT_GT(perPage, 0);
  // Page one holds numbers 1 to perPage, so with 20 buttons on it the second page would begin at
  // 21.
  SelectNumber(perPage + 1);
}

}  // namespace
}  // namespace tesserae::testing
