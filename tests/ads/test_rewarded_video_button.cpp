/*
 * Checks what a click on the rewarded video button leads to: a toast when no video is loaded, a
 * toast with the remaining seconds inside the period, or the video itself. The period is measured
 * from the time stored under "rewarded_video_time", and the button sound plays in each of these
 * cases.
 */
#include "ads/rewarded_video_button.h"

#include "ads_test_world.h"
#include "services/cutils.h"

namespace tesserae::testing {
namespace {

class RewardedVideoButtonTest : public AdsTestWorld {
 protected:
  void SetUp() override {
    AdsTestWorld::SetUp();
    config->rewardedVideoPeriod = 300;
    button = world().CreateUIObject("WatchButton")->AddComponent<RewardedVideoButton>();
    StartAds();
  }
  void LoadVideo() {
    adsSdk->rewarded()->FireLoaded();
    Frames(1);
  }
  RewardedVideoButton* button = nullptr;
};

// No reward time is stored here, so the period cannot be what blocks the click.
TEST_F(RewardedVideoButtonTest, NoLoadedVideoExplainsAndPlaysTheSound) {
  button->OnClick();
  EXPECT_EQ(toast->shownMessage(), "Ad is not available now, please wait..");
  EXPECT_EQ(adsSdk->rewarded()->shows, 0);
  EXPECT_EQ(buttonSounds(), 1);
  // Shown for 1.5 s, then the one-second hide.
  hw.Seconds(1.4);
  EXPECT_EQ(toast->shownMessage(), "Ad is not available now, please wait..");
  hw.Seconds(1.2);
  EXPECT_EQ(toast->shownMessage(), "");
}

TEST_F(RewardedVideoButtonTest, InsideThePeriodTellsTheSecondsLeftWhetherOrNotAVideoIsLoaded) {
  now = 1.7e9;
  // With a period of 300 s and a reward 100 s ago, 200 s remain.
  hw.prefs().SetString("rewarded_video_time", CUtils::DoubleToString(now - 100));
  button->OnClick();
  EXPECT_EQ(toast->shownMessage(), "Please wait 200 seconds for the next ad");
  LoadVideo();
  now += 0.5;  // 199.5 s left counts as 199
  button->OnClick();
  // The first toast is still on screen, so the second message waits in the queue instead of
  // replacing it.
  ASSERT_EQ(toast->queue.size(), 1u);
  EXPECT_EQ(toast->queue.front().msg, "Please wait 199 seconds for the next ad");
  EXPECT_EQ(adsSdk->rewarded()->shows, 0);
  EXPECT_EQ(buttonSounds(), 2);
}

TEST_F(RewardedVideoButtonTest, OpenGateAndLoadedVideoPlaysIt) {
  LoadVideo();
  EXPECT_TRUE(button->IsAvailableToShow());
  button->OnClick();
  EXPECT_EQ(adsSdk->rewarded()->shows, 1);
  EXPECT_EQ(toast->shownMessage(), "");
  EXPECT_EQ(buttonSounds(), 1);
  // A period after the last reward, the gate opens again.
  hw.prefs().SetString("rewarded_video_time", CUtils::DoubleToString(now - 300));
  // Closing puts a new rewarded object in place, which has to be loaded before the button is
  // available again.
  adsSdk->rewarded()->FireClosed();
  Frames(1);
  LoadVideo();
  EXPECT_TRUE(button->IsAvailableToShow());
}

}  // namespace
}  // namespace tesserae::testing
