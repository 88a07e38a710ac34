// CUtils::ShowInterstitialAd, CUtilsLovin::ShowInterstitialAdLovin and the banner switch.
#include "ads/cutils_lovin.h"
#include "ads_test_world.h"
#include "services/cutils.h"

namespace tesserae::testing {
namespace {

class InterstitialPacingTest : public AdsTestWorld {
 protected:
  // The two periods differ so that each test can tell which one a gate reads: 60 s for CUtils and
  // 30 s for CUtilsLovin.
  void SetUp() override {
    AdsTestWorld::SetUp();
    config->adPeriod = 60;
    config->adPeriodLovin = 30;
    StartAds();
  }
  // A loaded interstitial in each SDK.
  void LoadBoth() {
    adsSdk->interstitial()->FireLoaded();
    mediationSdk->FireLoaded(kUnit);
    // The controllers handle SDK events on the main thread, so a frame has to run before either
    // advert counts as ready.
    Frames(1);
  }
  // Sums over every interstitial object made so far, since a new load brings a new object and the
  // count on the latest one alone could miss an earlier show.
  int admobShows() {
    int n = 0;
    for (auto& i : adsSdk->interstitials) n += i->shows;
    return n;
  }
  size_t lovinShows() { return mediationSdk->shows.size(); }
};

// Both entry points keep their last show under the same "show_ads" action, so a show through one
// SDK holds back the other. Here 29.9 s is still inside the mediation period of 30 s, and exactly
// 30 s is enough to open the gate and move the stored time on.
TEST_F(InterstitialPacingTest, AnAdsSdkInterstitialHoldsTheMediationOneForItsPeriod) {
  LoadBoth();
  double shownAt = now;
  CUtils::ShowInterstitialAd();
  ASSERT_EQ(admobShows(), 1);
  EXPECT_EQ(CUtils::GetActionTime("show_ads"), shownAt);

  Log::ClearCaptured();
  now = shownAt + 29.9;
  CUtilsLovin::ShowInterstitialAdLovin();
  EXPECT_EQ(lovinShows(), 0u);
  EXPECT_FALSE(Log::Contains("INTER LOVIN TAMPIL")) << "the gate stops it before the controller is asked";
  now = shownAt + 30;
  CUtilsLovin::ShowInterstitialAdLovin();
  EXPECT_EQ(lovinShows(), 1u);
  EXPECT_EQ(CUtils::GetActionTime("show_ads"), shownAt + 30);
}

// The waiting time belongs to the advert about to be shown, not to the one shown last: after a
// mediation show the ads SDK still waits its own 60 s, not 30.
TEST_F(InterstitialPacingTest, AMediationInterstitialHoldsTheAdsSdkOneForItsPeriod) {
  LoadBoth();
  double shownAt = now;
  CUtilsLovin::ShowInterstitialAdLovin();
  ASSERT_EQ(lovinShows(), 1u);
  now = shownAt + 59.9;
  CUtils::ShowInterstitialAd();
  EXPECT_EQ(admobShows(), 0);
  now = shownAt + 60;
  CUtils::ShowInterstitialAd();
  EXPECT_EQ(admobShows(), 1);
}

// A call that shows nothing must leave the stored time alone. If it wrote one, the second call
// below would be held back for 60 s although no advert had been seen.
TEST_F(InterstitialPacingTest, NoLoadedInterstitialStartsALoadAndRecordsNothing) {
  size_t objects = adsSdk->interstitials.size();
  CUtils::ShowInterstitialAd();
  EXPECT_EQ(admobShows(), 0);
  EXPECT_EQ(adsSdk->interstitials.size(), objects + 1) << "a fresh interstitial is loading";
  EXPECT_EQ(adsSdk->interstitial()->loads.size(), 1u);
  EXPECT_FALSE(hw.prefs().HasKey("show_ads_time"));

  adsSdk->interstitial()->FireLoaded();
  Frames(1);
  CUtils::ShowInterstitialAd();
  EXPECT_EQ(adsSdk->interstitial()->shows, 1);
  EXPECT_EQ(CUtils::GetActionTime("show_ads"), now);
}

// Same rule for the mediation SDK, where a fresh load is one more request for the same unit rather
// than a new object.
TEST_F(InterstitialPacingTest, NoReadyMediationInterstitialStartsALoadAndRecordsNothing) {
  size_t loads = mediationSdk->loads.size();
  CUtilsLovin::ShowInterstitialAdLovin();
  EXPECT_EQ(mediationSdk->loads.size(), loads + 1);
  EXPECT_FALSE(hw.prefs().HasKey("show_ads_time"));
  mediationSdk->FireLoaded(kUnit);
  Frames(1);
  CUtilsLovin::ShowInterstitialAdLovin();
  EXPECT_EQ(lovinShows(), 1u);
  EXPECT_TRUE(hw.prefs().HasKey("show_ads_time"));
}

TEST_F(InterstitialPacingTest, BannerSwitchShowsAndHidesTheControllersBanner) {
  const int hides = adsSdk->banner()->hides;  // off the painting screen it waits hidden
  CUtils::ShowBannerAd();
  EXPECT_EQ(adsSdk->banner()->shows, 1);
  CUtils::CloseBannerAd();
  EXPECT_EQ(adsSdk->banner()->hides, hides + 1);
  // Compares positions in the captured log, so the show line has to come before the hide line.
  EXPECT_LT(LastIndexOf("BANNER ADMOB TAMPIL"), LastIndexOf("BANNER ADMOB LEUNGIT"));
}

TEST_F(InterstitialPacingTest, WithoutControllersNothingIsShownOrRecorded) {
  // Takes the controllers away at once rather than at the end of a frame, so the four calls below
  // run with no controller to reach.
  world().DestroyImmediate(app);
  CUtils::ShowInterstitialAd();
  CUtilsLovin::ShowInterstitialAdLovin();
  CUtils::ShowBannerAd();
  CUtils::CloseBannerAd();
  EXPECT_FALSE(hw.prefs().HasKey("show_ads_time"));
}

}  // namespace
}  // namespace tesserae::testing
