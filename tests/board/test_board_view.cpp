// Camera flights from code: eased over their time, or there at once with reduced motion.
#include <gtest/gtest.h>

#include "board/board_view.h"
#include "engine/player_prefs.h"
#include "services/accessibility_settings.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using BoardViewTest = BoardTest;

TEST_F(BoardViewTest, AFlightEasesInUnlessMotionIsReduced) {
  Open("fly", MakeFilled(32, DefaultLegend().at('a')));
  const BoardView whole = BoardView::Current(board());
  const BoardView close{BoardView::TileCentre(board(), tile(3, 3).index()), board().minOrthographicSize};
  // The two views must be far apart, or a flight still under way after one frame could pass for
  // one that had arrived.
  ASSERT_GT(whole.size, close.size * 2);
  struct Case {
    bool reduced;
    bool thereAfterOneFrame;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    PlayerPrefs::SetInt(AccessibilitySettings::reducedMotionKey, c.reduced ? 1 : 0);
    // Each case starts from the whole view, since the one before ended at the close view.
    BoardView::Apply(board(), whole);
    hw->Frames(1);
    bool arrived = false;
    BoardView::Fly(board(), board().gameObject(), close, 0.35f, [&] { arrived = true; });
    hw->Frames(1);
    EXPECT_EQ(std::abs(BoardView::Current(board()).size - close.size) < 1e-4f, c.thereAfterOneFrame) << c.reduced;
    EXPECT_EQ(arrived, c.thereAfterOneFrame) << c.reduced;
    // Half a second outlasts the 0.35 s flight, so both cases must now have arrived. It also ends
    // the flight before arrived, captured by reference, goes out of scope.
    hw->Seconds(0.5);
    EXPECT_NEAR(BoardView::Current(board()).size, close.size, 1e-4f);
    EXPECT_TRUE(arrived);
  }
}

}  // namespace
}  // namespace tesserae::testing
