/*
 * Drives the AdMob controller with ads whose events the tests fire by hand, some of them from a
 * second thread. StartAds first brings it to the point where a banner, an interstitial and a
 * rewarded video are loading; a test then fires an event, runs a frame so that its handler can
 * act, and checks the scripted ads, counters and log. The order of log lines shows which step came
 * first.
 */
#include "ads/admob_controller.h"

#include <thread>

#include "ads_test_world.h"
#include "engine/player_prefs.h"
#include "engine/pref_store.h"
#include "services/cutils.h"

namespace tesserae::testing {
namespace {

using AdmobControllerTest = AdsTestWorld;

// Takes the first steps of StartAds one by one, because the checks fall between them: after the
// first frame, after the completion and after the next frame.
TEST_F(AdmobControllerTest, StartUpRequestsBannerInterstitialAndRewardedOnTheFrameAfterInitialisation) {
  Frames(1);
  ASSERT_EQ(adsSdk->requestConfigurations.size(), 1u);
  EXPECT_EQ(adsSdk->requestConfigurations[0].childDirectedTreatment, ChildDirectedTreatment::Unspecified);
  EXPECT_EQ(adsSdk->initializeCalls, 1);

  // The SDK completes on its own thread; nothing is requested there.
  std::thread([&] { adsSdk->CompleteInitialization(); }).join();
  // The thread has been joined, so its completion has fully run; a banner that is still null means
  // the requests wait for a frame.
  EXPECT_TRUE(Log::Contains("Initialization complete."));
  EXPECT_EQ(adsSdk->banner(), nullptr);
  Frames(1);

  ASSERT_NE(adsSdk->banner(), nullptr);
  EXPECT_EQ(adsSdk->banner()->adUnitId, "tesserae/banner");
  EXPECT_EQ(adsSdk->banner()->position, BannerPosition::Top);
  EXPECT_EQ(adsSdk->banner()->size.width, 320);
  EXPECT_EQ(adsSdk->banner()->loads.size(), 1u);
  ASSERT_NE(adsSdk->interstitial(), nullptr);
  EXPECT_EQ(adsSdk->interstitial()->loads.size(), 1u);
  ASSERT_NE(adsSdk->rewarded(), nullptr) << "the first rewarded video is asked for at start-up";
  EXPECT_EQ(adsSdk->rewarded()->loads.size(), 1u);
  EXPECT_EQ(admob->rewardedAd->IsLoaded(), false);
  EXPECT_EQ(admob->npaValue, 0);
  EXPECT_LT(LastIndexOf("npa = 0"), LastIndexOf("Requesting Banner ad."));
  EXPECT_LT(LastIndexOf("Requesting Banner ad."), LastIndexOf("Requesting Interstitial ad."));
  EXPECT_LT(LastIndexOf("Requesting Interstitial ad."), LastIndexOf("Requesting Rewarded ad."));
}

// Two reads of the key "npa" differ by type: the request extra wants a string and falls back to
// "1", the integer read falls back to 0. With the integer -1 stored, the extra is therefore still
// "1" while GetInt gives -1.
TEST_F(AdmobControllerTest, NpaExtraIsTheStringPreferenceOrOne) {
  struct Case {
    const char* what;
    std::function<void(PrefStore&)> store;
    std::string extra;
    int npaValue;
  };
  const Case cases[] = {
      {"missing", [](PrefStore&) {}, "1", 0},
      {"the ads settings' integer -1", [](PrefStore& p) { p.SetInt("npa", -1); }, "1", -1},
      {"a string", [](PrefStore& p) { p.SetString("npa", "0"); }, "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hw.prefs().DeleteKey("npa");
    c.store(hw.prefs());
    admob->RequestBannerAd();
    admob->RequestAndLoadInterstitialAd();
    admob->RequestAndLoadRewardedAd();
    // A request replaces the banner and the interstitial, so load 0 of the latest one is this
    // case's: in the third case it must carry "0", not the "1" of the first.
    EXPECT_EQ(adsSdk->banner()->loads.at(0).extras, (std::map<std::string, std::string>{{"npa", c.extra}}));
    EXPECT_EQ(adsSdk->interstitial()->loads.at(0).extras, (std::map<std::string, std::string>{{"npa", c.extra}}));
    EXPECT_TRUE(adsSdk->rewarded()->loads.at(0).extras.empty()) << "the rewarded video has a plain request";
    EXPECT_EQ(PlayerPrefs::GetInt("npa", 0), c.npaValue);
  }
  // The loop left the string "0" in the key; the integer put over it must reach npaValue through
  // start-up, which has not run yet.
  hw.prefs().SetInt("npa", -1);
  StartAds();
  EXPECT_EQ(admob->npaValue, -1);
  EXPECT_TRUE(Log::Contains("npa = -1"));
}

TEST_F(AdmobControllerTest, EventsFromAnotherThreadWaitForTheMainThread) {
  StartAds();
  int loaded = 0;
  admob->OnAdLoadedEvent.AddListener([&] { ++loaded; });
  const int hides = adsSdk->banner()->hides;  // off the painting screen it waits hidden
  std::thread([&] { adsSdk->banner()->FireLoaded(); }).join();
  EXPECT_EQ(admob->pendingEvents(), 1u);
  EXPECT_FALSE(Log::Contains("Banner ad loaded."));
  EXPECT_EQ(adsSdk->banner()->hides, hides) << "no handler ran on the SDK's thread";
  Frames(1);
  EXPECT_EQ(admob->pendingEvents(), 0u);
  EXPECT_EQ(loaded, 1);
}

// The tagged object exists but is inactive, which counts as being off the painting screen: the
// banner is hidden once before it loads and again when loaded, so hides goes from 1 to 2.
TEST_F(AdmobControllerTest, BannerLoadedWithoutMainContentIsHiddenBeforeItIsLogged) {
  GameObject* content = world().CreateObject("Painting");
  content->tag = AdmobController::kMainContentTag;
  content->SetActive(false);
  StartAds();
  // Hidden before it loads, so it is never drawn off the painting screen.
  EXPECT_EQ(adsSdk->banner()->hides, 1);
  EXPECT_FALSE(adsSdk->banner()->visible);
  adsSdk->banner()->FireLoaded();
  Frames(1);
  EXPECT_EQ(adsSdk->banner()->hides, 2);
  EXPECT_FALSE(adsSdk->banner()->visible);
  int hidden = LastIndexOf("BANNER ADMOB LEUNGIT");
  // LastIndexOf returns -1 for a line never logged, and -1 is below every found position, so the
  // comparison that follows could pass without this check.
  ASSERT_GE(hidden, 0);
  EXPECT_LT(hidden, LastIndexOf("HandleAdLoaded event received."));
  EXPECT_LT(LastIndexOf("HandleAdLoaded event received."), LastIndexOf("Banner ad loaded."));
}

// The tag sits on a child of an active object, so the lookup has to reach below the root. Hides
// stays 0 through the load; the direct calls then add one hide and one show.
TEST_F(AdmobControllerTest, BannerLoadedUnderActiveMainContentStaysUp) {
  GameObject* screen = world().CreateObject("Screen");
  world().CreateObject("Content", screen)->tag = AdmobController::kMainContentTag;
  StartAds();
  adsSdk->banner()->FireLoaded();
  Frames(1);
  EXPECT_EQ(adsSdk->banner()->hides, 0);
  EXPECT_TRUE(Log::Contains("Banner ad loaded."));
  EXPECT_FALSE(Log::Contains("BANNER ADMOB LEUNGIT"));

  admob->HideBanner();
  admob->ShowBanner();
  EXPECT_EQ(adsSdk->banner()->hides, 1);
  EXPECT_EQ(adsSdk->banner()->shows, 1);
  EXPECT_TRUE(Log::Contains("BANNER ADMOB TAMPIL"));
}

TEST_F(AdmobControllerTest, ABannerRequestReplacesTheBanner) {
  StartAds();
  // Still read after the replacement: the scripted SDK keeps the old banner, and its destroyed
  // flag shows that the controller let go of it.
  auto* first = adsSdk->banner();
  admob->RequestBannerAd();
  EXPECT_TRUE(first->destroyed);
  EXPECT_NE(adsSdk->banner(), first);
  admob->DestroyBannerAd();
  EXPECT_TRUE(adsSdk->banner()->destroyed);
  EXPECT_EQ(admob->bannerView, nullptr);
  // Show and hide of a missing banner only log.
  admob->ShowBanner();
  admob->HideBanner();
}

TEST_F(AdmobControllerTest, InterstitialCloseStartsTheNextLoadBeforeItIsLogged) {
  StartAds();
  int closed = 0;
  admob->OnAdClosedEvent.AddListener([&] { ++closed; });
  auto* shown = adsSdk->interstitial();
  shown->FireLoaded();
  Frames(1);
  ASSERT_TRUE(admob->ShowInterstitial());
  EXPECT_EQ(shown->shows, 1);
  std::thread([&] { shown->FireClosed(); }).join();
  Frames(1);
  ASSERT_EQ(adsSdk->interstitials.size(), 2u);
  EXPECT_TRUE(shown->destroyed);
  EXPECT_EQ(adsSdk->interstitial()->loads.size(), 1u);
  // Start-up logged this same line, so the last one is taken: with two interstitials made, it
  // belongs to the reload.
  int requested = LastIndexOf("Requesting Interstitial ad.");
  ASSERT_GE(requested, 0);
  EXPECT_LT(requested, LastIndexOf("Interstitial ad closed."));
  EXPECT_EQ(closed, 1);
}

// Three states in which showing returns false: before any request, while loading, and after the
// interstitial was destroyed. The log line is written even for a refused call.
TEST_F(AdmobControllerTest, ShowInterstitialNeedsALoadedOne) {
  EXPECT_FALSE(admob->ShowInterstitial()) << "none yet";
  EXPECT_TRUE(Log::Contains("INTER ADMOB TAMPIL"));
  StartAds();
  EXPECT_FALSE(admob->ShowInterstitial()) << "still loading";
  EXPECT_EQ(adsSdk->interstitial()->shows, 0);
  admob->DestroyInterstitialAd();
  EXPECT_EQ(admob->interstitial, nullptr);
  EXPECT_FALSE(admob->ShowInterstitial());
}

// The interstitial and rewarded closes are not in the table: they replace the ad, while i and r
// stay on the objects from start-up.
TEST_F(AdmobControllerTest, EveryEventWritesItsLine) {
  StartAds();
  auto* b = adsSdk->banner();
  auto* i = adsSdk->interstitial();
  auto* r = adsSdk->rewarded();
  struct Case {
    std::function<void()> fire;
    const char* line;
  };
  const Case cases[] = {
      {[&] { b->FireFailedToLoad("no network"); }, "Banner ad failed to load with error: no network"},
      {[&] { b->FireOpening(); }, "Banner ad opening."},
      {[&] { b->FireClosed(); }, "Banner ad closed."},
      {[&] {
         b->FirePaid({"EUR", 1250});
       },
       "Banner ad received a paid event. (currency: EUR, value: 1250"},
      {[&] { i->FireLoaded(); }, "Interstitial ad loaded."},
      {[&] { i->FireFailedToLoad("timeout"); }, "Interstitial ad failed to load with error: timeout"},
      {[&] { i->FireOpening(); }, "Interstitial ad opening."},
      {[&] { i->FireImpression(); }, "Interstitial ad recorded an impression."},
      {[&] { i->FireFailedToShow("busy"); }, "Interstitial ad failed to show."},
      {[&] {
         i->FirePaid({"USD", 7});
       },
       "Interstitial ad received a paid event. (currency: USD, value: 7"},
      {[&] { r->FireLoaded(); }, "HandleRewardedAdLoaded event received"},
      {[&] { r->FireFailedToLoad("no fill"); }, "InterstitialFailedToReceiveAd event received with message: no fill"},
      {[&] { r->FireOpening(); }, "HandleRewardedAdOpening event received"},
      {[&] { r->FireFailedToShow("gone"); }, "HandleRewardedAdFailedToShow event received with message: gone"},
      {[&] {
         r->FireUserEarnedReward({1, "coins"});
       },
       "HandleRewardedAdRewarded event received for 1 coins"},
      {[&] {
         // The fraction is kept in the text, while the whole amount 1 above is written without
         // decimals.
         r->FireUserEarnedReward({2.5, "gems"});
       },
       "HandleRewardedAdRewarded event received for 2.5 gems"},
  };
  for (const Case& c : cases) {
    Log::ClearCaptured();
    c.fire();
    Frames(1);
    auto lines = Log::Lines();
    // std::find compares whole lines, so extra text before or after the expected one fails the
    // case, where LastIndexOf would accept a part.
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), c.line) != lines.end()) << c.line;
  }
}

TEST_F(AdmobControllerTest, SceneEventsAreRaisedForBannerAndInterstitial) {
  StartAds();
  int loaded = 0, failed = 0, opening = 0, closed = 0;
  admob->OnAdLoadedEvent.AddListener([&] { ++loaded; });
  admob->OnAdFailedToLoadEvent.AddListener([&] { ++failed; });
  admob->OnAdOpeningEvent.AddListener([&] { ++opening; });
  admob->OnAdClosedEvent.AddListener([&] { ++closed; });
  adsSdk->banner()->FireLoaded();
  adsSdk->banner()->FireFailedToLoad("x");
  adsSdk->banner()->FireOpening();
  adsSdk->banner()->FireClosed();
  adsSdk->interstitial()->FireLoaded();
  adsSdk->interstitial()->FireFailedToLoad("x");
  adsSdk->interstitial()->FireOpening();
  adsSdk->rewarded()->FireLoaded();  // the rewarded video raises none of them
  adsSdk->rewarded()->FireOpening();
  Frames(1);
  // One from the banner and one from the interstitial for each of the first three; closed is 1
  // because the banner alone was closed here.
  EXPECT_EQ(loaded, 2);
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(opening, 2);
  EXPECT_EQ(closed, 1);
}

TEST_F(AdmobControllerTest, RewardedCloseReplacesTheObjectBeforeItIsLogged) {
  StartAds();
  // The copied smart pointer keeps the old object alive, so its replacement cannot land on the
  // same address and look unchanged.
  auto first = admob->rewardedAd;
  adsSdk->rewarded()->FireLoaded();
  Frames(1);
  EXPECT_TRUE(AdmobController::IsRewardedAdAvailable());
  admob->ShowRewardedAd();
  EXPECT_EQ(adsSdk->rewarded()->shows, 1);
  EXPECT_FALSE(AdmobController::IsRewardedAdAvailable()) << "a shown video is used up";
  adsSdk->rewarded()->FireClosed();
  Frames(1);
  EXPECT_NE(admob->rewardedAd, first);
  EXPECT_EQ(adsSdk->rewardeds.size(), 2u);
  EXPECT_EQ(adsSdk->rewarded()->loads.size(), 1u);
  EXPECT_LT(LastIndexOf("Requesting Rewarded ad."), LastIndexOf("HandleRewardedAdClosed event received"));
}

TEST_F(AdmobControllerTest, ShowRewardedAdWithoutALoadedVideoOnlyLogs) {
  admob->ShowRewardedAd();
  EXPECT_TRUE(Log::Contains("Reward based video ad is not ready yet"));
  StartAds();
  // The same line was logged before start-up, so the log is emptied to prove that the second call
  // writes it too.
  Log::ClearCaptured();
  admob->ShowRewardedAd();
  EXPECT_TRUE(Log::Contains("Reward based video ad is not ready yet"));
  EXPECT_EQ(adsSdk->rewarded()->shows, 0);
}

TEST_F(AdmobControllerTest, ARewardRecordsTheRewardedVideoTimeAndReachesListenersOnce) {
  StartAds();
  int heard = 0;
  const RewardedObject* sender = nullptr;
  admob->rewardedAd->OnUserEarnedReward.AddListener([&](const RewardedObject& s, const Reward& r) {
    ++heard;
    sender = &s;
    EXPECT_EQ(r.type, "coins");
  });
  EXPECT_FALSE(hw.prefs().HasKey("rewarded_video_time"));
  adsSdk->rewarded()->FireUserEarnedReward({1, "coins"});
  Frames(1);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(sender, admob->rewardedAd.get());
  // The overridden wall clock stands still at 1.7e9, so the stored time can be compared exactly.
  EXPECT_EQ(CUtils::GetActionTime("rewarded_video"), now);
}

TEST_F(AdmobControllerTest, EventsAfterTheControllerIsGoneAreDropped) {
  StartAds();
  auto banner = adsSdk->banners.back();
  // The object carries the dispatcher as well as the controller, so both go; the banner taken
  // above can still fire.
  world().Destroy(app);
  Frames(1);
  EXPECT_EQ(AdmobController::instance, nullptr);
  std::thread([&] { banner->FireLoaded(); }).join();
  Frames(1);
  EXPECT_FALSE(Log::Contains("Banner ad loaded."));
}

TEST_F(AdmobControllerTest, WithoutAnSdkNothingIsRequested) {
  admob->sdk = nullptr;
  Frames(2);
  EXPECT_TRUE(Log::Contains("AdmobController has no ads SDK"));
  // These three requests have no expectation of their own: they have to return without using the
  // null SDK.
  admob->RequestBannerAd();
  admob->RequestAndLoadInterstitialAd();
  admob->RequestAndLoadRewardedAd();
  EXPECT_FALSE(admob->ShowInterstitial());
  EXPECT_FALSE(AdmobController::IsRewardedAdAvailable());
}

}  // namespace
}  // namespace tesserae::testing
