/*
 * Checks how an earned reward travels to the library item that waits for it. Enabling the
 * component schedules a task that attaches it, a little later, to the rewarded object current at
 * that moment. The reward event is handled on one frame, and on the next the item in
 * GameState::itemWatchingAd goes to the hand-over function, which is shared by the whole class.
 */
#include "ads/rewarded_video_call_back.h"

#include <thread>

#include "ads_test_world.h"

namespace tesserae::testing {
namespace {

class RewardedVideoCallBackTest : public AdsTestWorld {
 protected:
  void SetUp() override {
    AdsTestWorld::SetUp();
    StartAds();
    host = world().CreateObject("RewardHost");
    callBack = host->AddComponent<RewardedVideoCallBack>();
    RewardedVideoCallBack::SetRewardHandOver([this](LibraryItem& item) { handedTo.push_back(&item); });
  }
  void TearDown() override {
    // The hand-over is static and its lambda holds this fixture, so it must be cleared before the
    // fixture is gone.
    RewardedVideoCallBack::SetRewardHandOver(nullptr);
    AdsTestWorld::TearDown();
  }
  // Stands in for the library item; never looked into.
  LibraryItem* Item() { return reinterpret_cast<LibraryItem*>(&itemStorage); }

  GameObject* host = nullptr;
  RewardedVideoCallBack* callBack = nullptr;
  std::vector<LibraryItem*> handedTo;
  alignas(std::max_align_t) unsigned char itemStorage[64] = {};
};

// Each enabling schedules an attach task, so several can be pending or already done. The listener
// count must still be 1, or a single reward would be handed over several times.
TEST_F(RewardedVideoCallBackTest, AfterRepeatedEnablingOneRewardReachesTheItemOnceOnTheNextFrame) {
  for (int i = 0; i < 3; ++i) {
    hw.Seconds(0.2);
    host->SetActive(false);
    host->SetActive(true);
  }
  callBack->SetEnabled(false);
  callBack->SetEnabled(true);  // the task scheduled by the first enable is still pending
  hw.Seconds(0.2);
  ASSERT_EQ(admob->rewardedAd->OnUserEarnedReward.listenerCount(), 1);

  GameState::itemWatchingAd = Item();
  // The event is raised on another thread, so nothing is handled until the frames below run.
  std::thread([&] { adsSdk->rewarded()->FireUserEarnedReward({1, "coins"}); }).join();
  Frames(1);
  EXPECT_TRUE(Log::Contains("HandleRewardedAdRewarded event received for 1 coins"));
  EXPECT_TRUE(handedTo.empty()) << "never inside the reward event's frame";
  Frames(1);
  ASSERT_EQ(handedTo.size(), 1u);
  EXPECT_EQ(handedTo[0], Item());
  // Further frames show that the hand-over is not repeated.
  Frames(3);
  EXPECT_EQ(handedTo.size(), 1u);

  // Switched off again before its attach task runs, it stays deaf.
  callBack->SetEnabled(false);
  callBack->SetEnabled(true);
  callBack->SetEnabled(false);
  hw.Seconds(0.2);
  EXPECT_EQ(admob->rewardedAd->OnUserEarnedReward.listenerCount(), 0);
}

// Nothing sets GameState::itemWatchingAd here, so the reward has no receiver and the hand-over
// must not be called.
TEST_F(RewardedVideoCallBackTest, ARewardWithNoItemWaitingIsIgnored) {
  hw.Seconds(0.2);
  adsSdk->rewarded()->FireUserEarnedReward({1, "coins"});
  Frames(2);
  EXPECT_TRUE(handedTo.empty());
}

TEST_F(RewardedVideoCallBackTest, ListensOnlyToTheObjectCurrentWhenItAttached) {
  hw.Seconds(0.2);
  // Closing the video replaces admob->rewardedAd, and the listener does not move along: the new
  // object starts with none, so its reward goes unheard.
  auto first = admob->rewardedAd;
  adsSdk->rewarded()->FireClosed();
  Frames(1);
  ASSERT_NE(admob->rewardedAd, first);
  EXPECT_EQ(admob->rewardedAd->OnUserEarnedReward.listenerCount(), 0);
  GameState::itemWatchingAd = Item();
  adsSdk->rewarded()->FireUserEarnedReward({1, "coins"});
  Frames(2);
  EXPECT_TRUE(handedTo.empty());

  // Enabled again, it hears the new one.
  host->SetActive(false);
  host->SetActive(true);
  hw.Seconds(0.2);
  adsSdk->rewarded()->FireUserEarnedReward({1, "coins"});
  Frames(2);
  EXPECT_EQ(handedTo.size(), 1u);
}

TEST_F(RewardedVideoCallBackTest, WithoutAHandOverTheRewardIsLogged) {
  RewardedVideoCallBack::SetRewardHandOver(nullptr);
  hw.Seconds(0.2);
  GameState::itemWatchingAd = Item();
  adsSdk->rewarded()->FireUserEarnedReward({1, "coins"});
  // Two frames, because the hand-over is due on the frame after the event, and only then is its
  // absence noticed.
  Frames(2);
  EXPECT_TRUE(Log::Contains("nothing hands rewards to library items"));
}

}  // namespace
}  // namespace tesserae::testing
