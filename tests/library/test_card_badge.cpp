// Cards show their picture's progress: a percentage while painting, a badge once
// finished, and Watch when the finished picture has a time-lapse, which opens it and
// plays it.
#include <gtest/gtest.h>

#include "board/time_lapse_player.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "library/card_badge.h"
#include "library/completion_extras.h"
#include "tests/library/home_fixture.h"

namespace tesserae::testing {
namespace {

using CardBadgeTest = HomeTest;

TEST_F(CardBadgeTest, PercentWhilePaintingBadgeAndWatchOnceFinished) {
  Build();
  CardBadge* badge = Item("heart")->gameObject()->GetComponent<CardBadge>();
  ASSERT_NE(badge, nullptr);
  EXPECT_FALSE(badge->percentPlate->activeSelf());
  EXPECT_FALSE(badge->doneBadge->activeSelf());
  Open("heart");
  PaintTile(0, 0);
  Back();
  // Looked up again after each return, so the checks read the card that is in the grid now, even
  // if the grid was rebuilt meanwhile.
  badge = Item("heart")->gameObject()->GetComponent<CardBadge>();
  EXPECT_TRUE(badge->percentPlate->activeSelf());
  EXPECT_EQ(badge->percentText->text, "25%");  // one of the heart's four tiles
  EXPECT_FALSE(badge->watchButton->activeSelf());

  Open("heart");
  // PaintAll skips painted tiles, so the tile from the first visit is kept and the other three are
  // painted here.
  PaintAll();
  Back();
  badge = Item("heart")->gameObject()->GetComponent<CardBadge>();
  EXPECT_FALSE(badge->percentPlate->activeSelf());
  EXPECT_TRUE(badge->doneBadge->activeSelf());
  ASSERT_TRUE(badge->watchButton->activeSelf());
  EXPECT_EQ(badge->watchButton->name, "Watch_heart");

  TapUI(badge->watchButton);
  hw->Seconds(1);
  EXPECT_TRUE(controller().IsPaintingShown());
  EXPECT_TRUE(scene.painting.extras.timeLapsePlayer->playing());
  // One second more than a full replay, on top of the second already run, so playback must have
  // ended by itself.
  hw->Seconds(TimeLapsePlayer::kSeconds + 1);
  EXPECT_FALSE(scene.painting.extras.timeLapsePlayer->playing());
}

TEST_F(CardBadgeTest, APictureFinishedBeforeRecordingsHasNoWatch) {
  // The world comes first because the preferences must be in place before Build starts the
  // controller, which reads them for the cards.
  MakeWorld();
  hw->prefs().SetString("item_status_heart", "complete");
  hw->prefs().SetString("mywork_items", "heart");
  Build();
  CardBadge* badge = Item("heart")->gameObject()->GetComponent<CardBadge>();
  EXPECT_TRUE(badge->doneBadge->activeSelf());
  EXPECT_FALSE(badge->watchButton->activeSelf());
  Open("heart");
  // Opening a finished picture brings up the completion dialog after a short delay; half a second
  // covers it.
  hw->Seconds(0.5);
  ASSERT_TRUE(scene.home.completeDialog->activeSelf());
  auto* extras = scene.home.completeDialog->GetComponent<CompletionExtras>();
  ASSERT_NE(extras, nullptr);
  EXPECT_FALSE(extras->watchButton->activeSelf());
  EXPECT_FALSE(extras->gifButton->activeSelf());
}

TEST_F(CardBadgeTest, PercentOfProgressDigits) {
  struct Case {
    const char* digits;
    int percent;
  };
  // The percentage is the share of digits that are 1, rounded down: "110" is 2 of 3, so 66 and not
  // 67. No digits at all gives 0 rather than a division by zero.
  for (Case c : std::vector<Case>{{"", 0}, {"0000", 0}, {"1000", 25}, {"111", 100}, {"110", 66}})
    EXPECT_EQ(CardBadge::PercentOf(c.digits), c.percent) << c.digits;
}

}  // namespace
}  // namespace tesserae::testing
