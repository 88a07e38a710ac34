// Drives the ads SDK: one banner at the top of the screen, one interstitial and one
// rewarded video, each kept loaded and shown on request. When an advert may show is
// decided by the pacing routines (CUtils::ShowInterstitialAd and friends); this only
// shows what is ready and writes the SDK's events to the log.
//
// SDK events may come on any thread. Every handler is posted to this controller's own
// queue and runs in its Update, on the main thread; events that arrive after the
// controller is gone are dropped.
#pragma once
#include <memory>
#include <string>

#include "ads/ads_sdk.h"
#include "ads/main_thread_queue.h"
#include "ads/rewarded_object.h"
#include "engine/component.h"
#include "engine/ui/button.h"
#include "services/ad_display.h"

namespace tesserae {

class AdmobController : public Component, public AdDisplay {
 public:
  static constexpr const char* kMainContentTag = "MainContent";
  static constexpr const char* kNpaKey = "npa";

  // Set in the scene: the SDK (required) and its three ad units ("publisher/unit").
  std::shared_ptr<AdsSdk> sdk;
  std::string bannerAdUnitId;
  std::string interstitialAdUnitId;
  std::string rewardedAdUnitId;
  // Whether start-up also asks for the first rewarded video; nothing else would,
  // and the rewarded buttons and locked pictures expect one to be loading.
  bool requestRewardedAtStart = true;

  std::shared_ptr<BannerAd> bannerView;
  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<RewardedObject> rewardedAd;

  // Scene-bound events (main thread). The failed-to-show and earned-reward events are
  // never raised; they are kept for bindings.
  UIEvent<> OnAdLoadedEvent;
  UIEvent<> OnAdFailedToLoadEvent;
  UIEvent<> OnAdOpeningEvent;
  UIEvent<> OnAdFailedToShowEvent;
  UIEvent<> OnUserEarnedRewardEvent;
  UIEvent<> OnAdClosedEvent;

  static AdmobController* instance;
  int npaValue = -1;  // the integer "npa" preference, read when the SDK is ready; only logged

  void RequestBannerAd();
  void ShowBanner() override;
  void HideBanner() override;
  void DestroyBannerAd();
  void RequestAndLoadInterstitialAd() override;
  bool ShowInterstitial() override;
  void DestroyInterstitialAd();
  void RequestAndLoadRewardedAd();
  void ShowRewardedAd();

  // Banner and interstitial requests carry the consent extra "npa": the string
  // preference, or "1" when no string is stored under it.
  static AdRequest CreateAdRequest();
  // Whether the controller of the running app has a rewarded video loaded.
  static bool IsRewardedAdAvailable();

  // SDK events waiting for the next Update.
  size_t pendingEvents() const { return events_->size(); }

  ~AdmobController() override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Clears the two instance pointers that hold this controller.
  void Unset();
  void OnSdkReady();
  void HandleBannerLoaded();
  void HandleRewardEarned(const std::weak_ptr<RewardedObject>& sender, const Reward& reward);
  std::shared_ptr<MainThreadQueue> events_ = std::make_shared<MainThreadQueue>();
};

}  // namespace tesserae
