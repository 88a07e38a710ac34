// The desktop's stand-in network, built as the game builds it, on both simulated SDKs.
#include "ads/simulated_ad_network.h"

#include "ads/admob_controller.h"
#include "ads/cutils_lovin.h"
#include "ads/lovin_controller.h"
#include "app/ads_builder.h"
#include "engine/log.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/wall_clock.h"
#include "engine/world.h"
#include "services/cutils.h"
#include "services/game_config.h"
#include "support/headless_world.h"

#include <gtest/gtest.h>

namespace tesserae::testing {
namespace {

// Runs the real controllers on the simulated SDKs, so a test goes from a CUtils or controller call
// through the network to the advert's screen objects and back through the SDK events. Screen
// objects change at once, while the controllers' log lines appear a frame later.
class SimulatedAdNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::ClearCaptured();
    WallClock::SetOverride([this] { return now; });
    config.ads.loadLatency = 0.5f;
    // Every request is filled unless a test lowers the rate, so the results do not hang on chance.
    config.ads.fillRate = 1;
    config.rewardedVideoAmount = 2;
  }
  // The override reads a member of this fixture and must not outlive it.
  void TearDown() override { WallClock::SetOverride(nullptr); }

  // Tests that need other advert settings change config before calling this.
  void Build(AdsOptions options = {}) {
    content = hw.world().CreateUIObject("Painting");
    options.mainContent = content;
    ads = BuildAds(hw.world(), config, options);
  }
  // Initialisation, the executor's frame, then the load latency.
  void LoadEverything() { hw.Seconds(0.2 + config.ads.loadLatency); }
  void Click(Button* button) {
    Vec2 c = button->transform().WorldRect().center();
    // World coordinates count y upwards and taps count it downwards, so y is flipped: on a screen
    // 1000 high, a centre at 100 is tapped at 900.
    hw.Tap(c.x, static_cast<float>(hw.world().screen.height) - c.y);
  }

  HeadlessWorld hw;
  double now = 1.7e9;
  Config config;
  GameObject* content = nullptr;
  AdsObjects ads;
};

TEST_F(SimulatedAdNetworkTest, BannerLoadsHiddenAwayFromThePaintingScreenAndShowsOnIt) {
  Build();
  // With the painting screen off when the load ends, the banner must stay hidden although it is
  // ready.
  content->SetActive(false);
  LoadEverything();
  EXPECT_TRUE(Log::Contains("Banner ad loaded."));
  EXPECT_FALSE(ads.banner->activeSelf());
  content->SetActive(true);
  CUtils::ShowBannerAd();
  EXPECT_TRUE(ads.banner->activeSelf());
  CUtils::CloseBannerAd();
  EXPECT_FALSE(ads.banner->activeSelf());
}

TEST_F(SimulatedAdNetworkTest, InterstitialShowsFullScreenUntilItsCloseButton) {
  Build();
  LoadEverything();
  CUtils::ShowInterstitialAd();
  EXPECT_EQ(ads.network->showing(), SimulatedAdNetwork::FullScreen::Interstitial);
  EXPECT_TRUE(ads.interstitial->activeInHierarchy());
  // The opening and impression events reach the controller on the next frame, though the screen
  // object is already active.
  hw.Frames(1);
  EXPECT_TRUE(Log::Contains("Interstitial ad opening."));
  EXPECT_TRUE(Log::Contains("Interstitial ad recorded an impression."));
  ASSERT_EQ(ads.interstitialClose->gameObject()->name, "InterstitialCloseButton");
  Click(ads.interstitialClose);
  EXPECT_FALSE(ads.interstitial->activeSelf());
  hw.Frames(1);
  EXPECT_TRUE(Log::Contains("Interstitial ad closed."));
  EXPECT_FALSE(ads.admob->interstitial->IsLoaded()) << "the next one is loading";
  // The closed event started the next load, which takes the latency of 0.5 s; the extra 0.1 s
  // covers the frames around it.
  hw.Seconds(config.ads.loadLatency + 0.1);
  EXPECT_TRUE(ads.admob->interstitial->IsLoaded());
}

TEST_F(SimulatedAdNetworkTest, MediationInterstitialUsesTheSameScreen) {
  Build();
  LoadEverything();
  CUtilsLovin::ShowInterstitialAdLovin();
  EXPECT_TRUE(ads.interstitial->activeSelf());
  // A second full-screen advert cannot open over it.
  EXPECT_TRUE(ads.admob->ShowInterstitial());
  hw.Frames(1);
  EXPECT_TRUE(Log::Contains("Interstitial ad failed to show."));
  Click(ads.interstitialClose);
  hw.Frames(1);
  EXPECT_TRUE(Log::Contains("Interstitial dismissed"));
}

TEST_F(SimulatedAdNetworkTest, RewardedVideoCountsDownThenGrantsItsReward) {
  Build();
  LoadEverything();
  ASSERT_TRUE(AdmobController::IsRewardedAdAvailable());
  ads.admob->ShowRewardedAd();
  EXPECT_TRUE(ads.rewarded->activeSelf());
  Text* countdown = ads.rewarded->Find("RewardedCountdown")->GetComponent<Text>();
  EXPECT_EQ(countdown->text, "Reward in 5");
  // The countdown starts at 5 and shows the remaining time rounded up: after 2.05 s, 2.95 s are
  // left and it reads 3.
  hw.Seconds(2.05);
  EXPECT_EQ(countdown->text, "Reward in 3");
  EXPECT_FALSE(Log::Contains("HandleRewardedAdRewarded"));
  // 5.15 s in total, just past the end, where the advert closes by itself and grants the 2 set as
  // rewardedVideoAmount.
  hw.Seconds(3.1);
  EXPECT_FALSE(ads.rewarded->activeSelf());
  EXPECT_TRUE(Log::Contains("HandleRewardedAdRewarded event received for 2 reward"));
  EXPECT_TRUE(hw.prefs().HasKey("rewarded_video_time"));
  EXPECT_TRUE(Log::Contains("HandleRewardedAdClosed event received"));
}

TEST_F(SimulatedAdNetworkTest, ClosingARewardedVideoEarlyGrantsNothing) {
  Build();
  LoadEverything();
  ads.admob->ShowRewardedAd();
  hw.Seconds(2);
  Click(ads.rewardedClose);
  EXPECT_FALSE(ads.rewarded->activeSelf());
  // Waits until 8 s after the start, well past the 5 s countdown, to show that closing stopped it
  // and no reward comes late.
  hw.Seconds(6);
  EXPECT_FALSE(Log::Contains("HandleRewardedAdRewarded"));
  EXPECT_TRUE(Log::Contains("HandleRewardedAdClosed event received"));
  EXPECT_FALSE(hw.prefs().HasKey("rewarded_video_time"));
}

// One refused fill reaches both SDKs in their own forms: the ads SDK reports a message, the
// mediation SDK an error code. Asking for a show afterwards must open nothing.
TEST_F(SimulatedAdNetworkTest, NoFillFailsEveryLoad) {
  config.ads.fillRate = 0;
  Build();
  LoadEverything();
  EXPECT_TRUE(Log::Contains("Banner ad failed to load with error: No fill"));
  EXPECT_TRUE(Log::Contains("Interstitial ad failed to load with error: No fill"));
  EXPECT_TRUE(Log::Contains("InterstitialFailedToReceiveAd event received with message: No fill"));
  EXPECT_TRUE(Log::Contains("Interstitial failed to load with error code: NoFill"));
  CUtils::ShowInterstitialAd();
  CUtilsLovin::ShowInterstitialAdLovin();
  EXPECT_EQ(ads.network->showing(), SimulatedAdNetwork::FullScreen::None);
}

TEST_F(SimulatedAdNetworkTest, SwitchedOffNothingEverShows) {
  config.ads.enabled = false;
  Build();
  LoadEverything();
  hw.Seconds(5);
  EXPECT_TRUE(Log::Contains("Interstitial ad failed to load with error: Adverts are switched off"));
  // The painting screen is on, so a hidden banner can only be due to the switch and not to the
  // screen.
  content->SetActive(true);
  CUtils::ShowBannerAd();
  CUtils::ShowInterstitialAd();
  ads.admob->ShowRewardedAd();
  EXPECT_FALSE(ads.banner->activeSelf());
  EXPECT_EQ(ads.network->showing(), SimulatedAdNetwork::FullScreen::None);
}

TEST_F(SimulatedAdNetworkTest, FillIsRepeatableForASeed) {
  config.ads.fillRate = 0.5f;
  // Without latency the answers are due on the next frame, so one frame in each world collects
  // them all.
  config.ads.loadLatency = 0;
  Build();
  auto draw = [](SimulatedAdNetwork& n) {
    // The callbacks run after draw has returned, so they share ownership of the string they write
    // to.
    auto out = std::make_shared<std::string>();
    for (int i = 0; i < 32; ++i) n.RequestFill([out](bool filled, const std::string&) { *out += filled ? '1' : '0'; });
    return out;
  };
  auto first = draw(*ads.network);
  HeadlessWorld other;  // a second world side by side, same seed
  auto twin = BuildAds(other.world(), config);
  // Both networks are asked straight after being built and before a frame runs, so the two
  // sequences are compared from the same starting point.
  auto second = draw(*twin.network);
  hw.Frames(1);
  other.Frames(1);
  ASSERT_EQ(first->size(), 32u);
  EXPECT_EQ(*first, *second);
  // Both outcomes must occur, since two networks that always fill, or never do, would also match.
  EXPECT_NE(first->find('0'), std::string::npos);
  EXPECT_NE(first->find('1'), std::string::npos);
}

}  // namespace
}  // namespace tesserae::testing
