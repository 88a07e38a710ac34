// Picking a number from the picture: the picker's tap and the right click select the
// tile's number, turn the palette to its page, and paint or mark nothing.
#include <gtest/gtest.h>

#include "board/number_picker.h"
#include "board/snap_scroll_rect.h"
#include "engine/ui/scroll_rect.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using NumberPickerTest = BoardTest;

// 30 colours one a pixel (column by column from the bottom-left), the rest white: more
// numbers than one palette page holds.
std::shared_ptr<Texture> PickerPicture() { return MakeManyColours(30, 16); }

int PaletteIndex(const PaintingScreen& s) {
  return s.bottomButtons->scrollRect->gameObject()->GetComponent<SnapScrollRect>()->index;
}

// The tile of the highest number, so that its button is on a later page.
Tile LastNumberTile(Board& b) {
  int last = static_cast<int>(b.colors.size());
  for (Tile t : b.tiles())
    if (t.number() == last) return t;
  return {};
}

TEST_F(NumberPickerTest, ThePickersTapSelectsTheTilesNumberOnItsPageAndTurnsThePickerOff) {
  Open("picker", PickerPicture());
  Board& b = board();
  ASSERT_GT(static_cast<int>(b.colors.size()), 20);
  Tile target = LastNumberTile(b);
  ASSERT_TRUE(target);
  ASSERT_TRUE(InFreeArea(target.x(), target.y())) << "the test needs the tile on screen";
  ASSERT_EQ(PaletteIndex(screen), 0);

  Vec2 button = UIScreenPoint(screen.numberPicker->gameObject());
  hw->Tap(button.x, button.y);
  ASSERT_TRUE(screen.numberPicker->IsOn());
  TapTile(target.x(), target.y());

  EXPECT_EQ(GameState::selectedNumber, target.number());
  EXPECT_FALSE(target.isPainted());
  EXPECT_FALSE(target.isErrored());
  EXPECT_EQ(b.ErrorCount(), 0u);
  EXPECT_FALSE(screen.numberPicker->IsOn());
  hw->Seconds(1);
  EXPECT_GT(PaletteIndex(screen), 0) << "the palette shows the picked number's page";

  // Off again, a tap paints as ever.
  TapTile(target.x(), target.y());
  EXPECT_TRUE(target.isPainted());
}

TEST_F(NumberPickerTest, ARightClickSelectsTheTilesNumberAndMarksNothing) {
  Open("picker", PickerPicture());
  Board& b = board();
  Tile target = LastNumberTile(b);
  ASSERT_TRUE(InFreeArea(target.x(), target.y()));
  Vec2 p = TileScreenPoint(target.x(), target.y());
  hw->Move(p.x, p.y);
  hw->world().input.QueueMouseButton(1, true);
  hw->Frames(1);
  hw->world().input.QueueMouseButton(1, false);
  hw->Frames(1);
  EXPECT_EQ(GameState::selectedNumber, target.number());
  EXPECT_FALSE(target.isPainted());
  EXPECT_EQ(b.ErrorCount(), 0u);
  EXPECT_FALSE(screen.numberPicker->IsOn());
}

}  // namespace
}  // namespace tesserae::testing
