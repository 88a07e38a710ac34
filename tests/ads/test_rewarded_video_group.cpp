/*
 * Checks a group that shows either its watch button or a countdown to the next rewarded video. The
 * button needs a loaded video and a full period since the time stored under "rewarded_video_time";
 * with a video but time still to wait the countdown shows, and without a video neither does. The
 * choice is made on enabling and again by a periodic check, while a reward, the end of the
 * countdown and a resume also update it. Listeners attach shortly after enabling and are removed
 * on disabling.
 */
#include "ads/rewarded_video_group.h"

#include "ads_test_world.h"
#include "engine/ui/text.h"
#include "services/cutils.h"
#include "services/timer_text.h"

namespace tesserae::testing {
namespace {

class RewardedVideoGroupTest : public AdsTestWorld {
 protected:
  void SetUp() override {
    AdsTestWorld::SetUp();
    config->rewardedVideoPeriod = 300;
    StartAds();
    groupObject = world().CreateUIObject("RewardedGroup");
    // The group stays inactive while it is put together, so that its fields are filled before
    // enabling runs for the first time, in the tests' SetActive(true).
    groupObject->SetActive(false);
    buttonGroup = world().CreateUIObject("WatchButton", groupObject);
    textGroup = world().CreateUIObject("Countdown", groupObject);
    textGroup->SetActive(false);
    GameObject* clock = world().CreateUIObject("Clock", textGroup);
    text = clock->AddComponent<Text>();
    timer = clock->AddComponent<TimerText>();
    timer->countUp = false;
    group = groupObject->AddComponent<RewardedVideoGroup>();
    group->buttonGroup = buttonGroup;
    group->textGroup = textGroup;
    group->timerText = timer;
  }
  void LoadVideo() {
    adsSdk->rewarded()->FireLoaded();
    Frames(1);
  }
  // Backdates the stored reward time against the wall clock; 100 leaves 200 of the 300 s to wait.
  void LastRewardSecondsAgo(double seconds) {
    hw.prefs().SetString("rewarded_video_time", CUtils::DoubleToString(now - seconds));
  }

  GameObject* groupObject = nullptr;
  GameObject* buttonGroup = nullptr;
  GameObject* textGroup = nullptr;
  Text* text = nullptr;
  TimerText* timer = nullptr;
  RewardedVideoGroup* group = nullptr;
};

TEST_F(RewardedVideoGroupTest, LoadedVideoInsideThePeriodCountsDownTheSecondsLeft) {
  LoadVideo();
  LastRewardSecondsAgo(100);
  groupObject->SetActive(true);
  EXPECT_FALSE(buttonGroup->activeSelf());
  EXPECT_TRUE(textGroup->activeSelf());
  // 300 - 100 = 200 s, shown as 3 minutes 20.
  EXPECT_EQ(timer->timeValue, 200);
  EXPECT_EQ(text->text, "03:20");
  EXPECT_TRUE(timer->isRunning);
  hw.Seconds(2);
  EXPECT_EQ(text->text, "03:18");
}

TEST_F(RewardedVideoGroupTest, NoVideoHidesTheButtonAndShowsNoCountdown) {
  LastRewardSecondsAgo(100);
  groupObject->SetActive(true);
  EXPECT_FALSE(buttonGroup->activeSelf());
  EXPECT_FALSE(textGroup->activeSelf());
  // The periodic check brings the button back once both gates open.
  LastRewardSecondsAgo(300);
  LoadVideo();
  hw.Seconds(1);
  EXPECT_TRUE(buttonGroup->activeSelf());
  group->OnClick();
  EXPECT_EQ(adsSdk->rewarded()->shows, 1);
  EXPECT_EQ(buttonSounds(), 1);
  // The check has to run once more before the button disappears, as the click itself does not hide
  // it in this test.
  hw.Seconds(1);
  EXPECT_FALSE(buttonGroup->activeSelf()) << "the shown video is used up";
}

TEST_F(RewardedVideoGroupTest, ARewardSwapsTheButtonForAFullCountdownAndItsEndBringsTheButtonBack) {
  groupObject->SetActive(true);
  LoadVideo();
  hw.Seconds(0.2);  // the listener attaches 0.1 s after enabling
  // Shortened only now, which shows that the period is read when the reward arrives and not kept
  // from start-up.
  config->rewardedVideoPeriod = 3;
  adsSdk->rewarded()->FireUserEarnedReward({1, "coins"});
  Frames(1);
  EXPECT_FALSE(buttonGroup->activeSelf());
  EXPECT_TRUE(textGroup->activeSelf());
  EXPECT_EQ(text->text, "00:03");
  // The countdown ends 4 s after it started; the rewarded video reloaded meanwhile.
  adsSdk->rewarded()->loaded = true;
  // The wall clock, which decides whether the period is over, is moved by hand; hw.Seconds moves
  // the game time that the countdown runs on. Both must advance, or the countdown would end with
  // the period still closed and no button.
  now += 4;
  hw.Seconds(3.9);
  EXPECT_TRUE(textGroup->activeSelf());
  hw.Seconds(0.2);
  EXPECT_FALSE(textGroup->activeSelf());
  EXPECT_TRUE(buttonGroup->activeSelf());
}

// Switches both the object and the component on and off, since either way enabling schedules a new
// attach task. One listener too many would handle a reward or the countdown's end twice.
TEST_F(RewardedVideoGroupTest, RepeatedEnablingHoldsOneListenerSoARewardIsHandledOnce) {
  int completions = 0;
  timer->onCountDownComplete.AddListener([&] { ++completions; });
  for (int i = 0; i < 3; ++i) {
    groupObject->SetActive(true);
    hw.Seconds(0.2);
    groupObject->SetActive(false);
  }
  groupObject->SetActive(true);
  group->SetEnabled(false);
  group->SetEnabled(true);
  hw.Seconds(0.2);
  EXPECT_EQ(admob->rewardedAd->OnUserEarnedReward.listenerCount(), 1);
  EXPECT_EQ(timer->onCountDownComplete.listenerCount(), 2) << "the group's own and the test's";

  groupObject->SetActive(false);
  EXPECT_EQ(admob->rewardedAd->OnUserEarnedReward.listenerCount(), 0) << "disabling detaches";

  // A component switched off before its attach task runs stays detached.
  groupObject->SetActive(true);
  group->SetEnabled(false);
  hw.Seconds(0.2);
  EXPECT_EQ(admob->rewardedAd->OnUserEarnedReward.listenerCount(), 0);
}

TEST_F(RewardedVideoGroupTest, ResumingRestartsTheShownCountdownFromTheStoredTime) {
  LoadVideo();
  LastRewardSecondsAgo(100);
  groupObject->SetActive(true);
  now += 50;  // time passes while the app is paused
  world().SetPaused(true);
  world().SetPaused(false);
  // The remaining time is worked out afresh from the stored one: 100 s before the pause plus 50 s
  // during it leave 150 of 300. Carrying on from the old countdown value would give 200.
  EXPECT_EQ(timer->timeValue, 150);
}

}  // namespace
}  // namespace tesserae::testing
