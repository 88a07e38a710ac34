/*
 * Drives the mediation interstitial controller through a fake SDK and checks its start-up,
 * loading, retrying and showing from the recorded loads and shows and the captured log. A Fire
 * call raises an SDK event, and a frame must run before its effect can be seen, because the
 * handlers run on the main thread. A failed load is retried after a growing delay, whereas a
 * failed display or a dismissal loads again without one.
 */
#include "ads/lovin_controller.h"

#include <thread>

#include "ads_test_world.h"

namespace tesserae::testing {
namespace {

class LovinControllerTest : public AdsTestWorld {
 protected:
  // Game seconds from the frame in which a load failure is handled to the next load.
  double SecondsToRetry() {
    // The clock is read after the frame that handles the failure, so that frame is not counted in
    // the delay. The loop gives up after 70 * 60 frames, about 70 s and so past the longest delay
    // of 64 s: a retry that never comes fails the caller's check instead of hanging the test.
    size_t before = mediationSdk->loads.size();
    mediationSdk->FireLoadFailed(kUnit, MediationErrorCode::NoFill);
    Frames(1);
    double failedAt = hw.time();
    for (int frame = 0; frame < 70 * 60 && mediationSdk->loads.size() == before; ++frame) Frames(1);
    return hw.time() - failedAt;
  }
};

TEST_F(LovinControllerTest, StartReadsNpaThenInitialisesAndLoadsOnceInitialised) {
  // Set before the first frame, because the controller reads it when it starts.
  hw.prefs().SetInt("npa", -1);
  Frames(1);
  EXPECT_EQ(lovin->npaValue, -1);
  EXPECT_TRUE(Log::Contains("npa = -1"));
  EXPECT_EQ(mediationSdk->sdkKey, "key");
  EXPECT_EQ(mediationSdk->initializeCalls, 1);
  EXPECT_TRUE(mediationSdk->loads.empty());

  // The event comes from another thread, and the join makes sure it has been raised before the
  // listener is checked.
  std::thread([&] { mediationSdk->FireInitialized(); }).join();
  EXPECT_FALSE(mediationSdk->hasInterstitialListener()) << "handlers wait for the main thread";
  Frames(1);
  EXPECT_TRUE(mediationSdk->hasInterstitialListener());
  EXPECT_EQ(mediationSdk->loads, std::vector<std::string>{kUnit});
}

TEST_F(LovinControllerTest, FailedLoadsBackOffUpTo64SecondsAndASuccessResets) {
  StartAds();
  ASSERT_EQ(mediationSdk->loads.size(), 1u);
  const double frame = 1.0 / 60;
  // The delay is 2 to the power of the attempt, with the exponent held at 6: attempt 3 waits 8 s,
  // and attempt 7 waits 64 s instead of 128. The attempt counter itself is not capped and reaches
  // 7.
  for (double expected : {2, 4, 8, 16, 32, 64, 64}) {
    // A retry can only happen on a frame, so it may come up to a frame away from the exact delay.
    EXPECT_NEAR(SecondsToRetry(), expected, 1.5 * frame);
    EXPECT_TRUE(Log::Contains("Interstitial failed to load with error code: NoFill"));
  }
  EXPECT_EQ(lovin->interstitialRetryAttempt, 7);
  mediationSdk->FireLoaded(kUnit);
  Frames(1);
  EXPECT_EQ(lovin->interstitialRetryAttempt, 0);
  EXPECT_TRUE(Log::Contains("Interstitial loaded"));
  EXPECT_NEAR(SecondsToRetry(), 2, 1.5 * frame);
}

TEST_F(LovinControllerTest, DisplayFailureAndDismissalLoadAtOnce) {
  StartAds();
  struct Case {
    std::function<void()> fire;
    const char* line;
  };
  const Case cases[] = {
      {[&] { mediationSdk->FireDisplayFailed(kUnit, MediationErrorCode::NotReady); },
       "Interstitial failed to display with error code: NotReady"},
      {[&] { mediationSdk->FireHidden(kUnit); }, "Interstitial dismissed"},
  };
  // One frame is enough for the new load, which shows that neither event goes through the retry
  // delay.
  for (const Case& c : cases) {
    size_t before = mediationSdk->loads.size();
    c.fire();
    Frames(1);
    EXPECT_EQ(mediationSdk->loads.size(), before + 1) << c.line;
    EXPECT_TRUE(Log::Contains(c.line));
  }
  mediationSdk->FireRevenuePaid(kUnit);
  Frames(1);
  EXPECT_TRUE(Log::Contains("Interstitial revenue paid"));
}

// This call leaves loading to its caller; CUtilsLovin::ShowInterstitialAdLovin is the one that
// starts a load when none is ready. The attempt is logged either way, so only the return value and
// the "Interstitial Show" line tell of a real show.
TEST_F(LovinControllerTest, ShowInterstitialLovin1ShowsOnlyAReadyOneAndNeverLoads) {
  StartAds();
  size_t loads = mediationSdk->loads.size();
  EXPECT_FALSE(lovin->ShowInterstitialLovin1());
  EXPECT_TRUE(Log::Contains("INTER LOVIN TAMPIL"));
  EXPECT_EQ(mediationSdk->loads.size(), loads);
  EXPECT_TRUE(mediationSdk->shows.empty());

  mediationSdk->FireLoaded(kUnit);
  Frames(1);
  Log::ClearCaptured();
  EXPECT_TRUE(lovin->ShowInterstitialLovin1());
  EXPECT_EQ(mediationSdk->shows, std::vector<std::string>{kUnit});
  EXPECT_LT(LastIndexOf("INTER LOVIN TAMPIL"), LastIndexOf("Interstitial Show"));
}

}  // namespace
}  // namespace tesserae::testing
