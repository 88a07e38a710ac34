// The ads SDK for tests: nothing happens on its own. Loads, shows and events are
// recorded, and the test answers them on command (Fire...), from the main thread or
// any other. RunOnNextFrame posts to `mainThread`; put a MainThreadDispatcher on it.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ads/ads_sdk.h"
#include "ads/main_thread_queue.h"

namespace tesserae {

// Records each request in plain public fields and raises advert events only through the Fire
// methods, which run the stored listener directly on the calling thread. A typical test lets the
// controller create an advert, reads its loads, fires an answer and then drains mainThread to run
// whatever the controller posted. Flags and counters that a test may touch from several threads
// are atomic; the lists and listeners are not, so set them up before firing from another thread.
class ScriptedAdsSdk : public AdsSdk {
 public:
  // Show, Hide and Destroy only change the recorded state and raise no events, so the test decides
  // when, and whether, an event follows.
  class Banner : public BannerAd {
   public:
    std::string adUnitId;
    BannerSize size;
    BannerPosition position = BannerPosition::Top;
    // One entry for each LoadAd, so its size is the number of load attempts, retries included.
    std::vector<AdRequest> loads;
    std::atomic<bool> visible{true};  // a loaded banner shows until hidden
    std::atomic<int> shows{0}, hides{0};
    std::atomic<bool> destroyed{false};

    void SetListener(BannerAdListener l) override { listener = std::move(l); }
    void LoadAd(const AdRequest& request) override { loads.push_back(request); }
    void Show() override {
      ++shows;
      visible = true;
    }
    void Hide() override {
      ++hides;
      visible = false;
    }
    // Only sets the flag: the Fire methods still reach the listener afterwards, as a late event
    // would.
    void Destroy() override { destroyed = true; }

    // Any thread.
    void FireLoaded() { Call(listener.onAdLoaded); }
    void FireFailedToLoad(const std::string& message) { Call(listener.onAdFailedToLoad, message); }
    void FireOpening() { Call(listener.onAdOpening); }
    void FireClosed() { Call(listener.onAdClosed); }
    void FirePaid(const AdValue& value) { Call(listener.onPaid, value); }

    BannerAdListener listener;
  };

  // One load allows one show: FireLoaded sets the flag, and Show or Destroy clears it.
  class Interstitial : public InterstitialAd {
   public:
    std::string adUnitId;
    std::vector<AdRequest> loads;
    std::atomic<bool> loaded{false};
    std::atomic<int> shows{0};
    std::atomic<bool> destroyed{false};

    void SetListener(InterstitialAdListener l) override { listener = std::move(l); }
    void LoadAd(const AdRequest& request) override { loads.push_back(request); }
    bool IsLoaded() const override { return loaded; }
    // Counts the call even when nothing is loaded, and neither opens nor closes anything; the test
    // fires those events itself.
    void Show() override {
      ++shows;
      loaded = false;
    }
    void Destroy() override {
      destroyed = true;
      loaded = false;
    }

    // Any thread. FireLoaded marks it loaded first, as an SDK does.
    void FireLoaded() {
      // Set before the callback, so a listener that calls Show at once finds the advert loaded,
      // and the flag that Show clears stays cleared.
      loaded = true;
      Call(listener.onAdLoaded);
    }
    void FireFailedToLoad(const std::string& message) { Call(listener.onAdFailedToLoad, message); }
    void FireOpening() { Call(listener.onAdOpening); }
    void FireClosed() { Call(listener.onAdClosed); }
    void FireImpression() { Call(listener.onAdImpressionRecorded); }
    void FireFailedToShow(const std::string& message) { Call(listener.onAdFailedToShow, message); }
    void FirePaid(const AdValue& value) { Call(listener.onPaid, value); }

    InterstitialAdListener listener;
  };

  // Works like Interstitial but has no Destroy, and the reward is an event of its own.
  class Rewarded : public RewardedAd {
   public:
    std::string adUnitId;
    std::vector<AdRequest> loads;
    std::atomic<bool> loaded{false};
    std::atomic<int> shows{0};

    void SetListener(RewardedAdListener l) override { listener = std::move(l); }
    void LoadAd(const AdRequest& request) override { loads.push_back(request); }
    bool IsLoaded() const override { return loaded; }
    void Show() override {
      ++shows;
      loaded = false;
    }

    // The flag goes up before the listener runs, so IsLoaded is already true inside onAdLoaded.
    void FireLoaded() {
      loaded = true;
      Call(listener.onAdLoaded);
    }
    void FireFailedToLoad(const std::string& message) { Call(listener.onAdFailedToLoad, message); }
    void FireOpening() { Call(listener.onAdOpening); }
    void FireFailedToShow(const std::string& message) { Call(listener.onAdFailedToShow, message); }
    // Separate from FireClosed, so a test can close without a reward or try the two in either
    // order.
    void FireUserEarnedReward(const Reward& reward) { Call(listener.onUserEarnedReward, reward); }
    void FireClosed() { Call(listener.onAdClosed); }

    RewardedAdListener listener;
  };

  // Made here so the SDK works without set-up; shared so that a dispatcher can hold the same
  // queue.
  std::shared_ptr<MainThreadQueue> mainThread = std::make_shared<MainThreadQueue>();

  // What the controller asked for, in order.
  std::vector<RequestConfiguration> requestConfigurations;
  int initializeCalls = 0;
  std::vector<std::shared_ptr<Banner>> banners;
  std::vector<std::shared_ptr<Interstitial>> interstitials;
  std::vector<std::shared_ptr<Rewarded>> rewardeds;

  // The latest of each, or null.
  Banner* banner() const;
  Interstitial* interstitial() const;
  Rewarded* rewarded() const;

  // Any thread: runs the initialisation callback Initialize was given.
  void CompleteInitialization();

  void SetRequestConfiguration(const RequestConfiguration& configuration) override;
  void Initialize(std::function<void()> onComplete) override;
  // The task waits in the queue until it is drained, even when this is called on the main thread.
  void RunOnNextFrame(std::function<void()> task) override { mainThread->Post(std::move(task)); }
  std::shared_ptr<BannerAd> CreateBannerAd(const std::string& adUnitId, BannerSize size,
                                           BannerPosition position) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

 private:
  // Skips a callback that was left unset, since calling an empty std::function throws.
  template <class F, class... A>
  static void Call(const F& f, const A&... a) {
    if (f) f(a...);
  }
  std::function<void()> onInitialized_;
};

}  // namespace tesserae
