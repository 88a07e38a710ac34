/*
 * Turns SDK callbacks into scene work. Start configures and initialises the SDK, whose completion
 * hops to the next frame and then requests the banner, the interstitial and, if enabled, the
 * rewarded video. A request builds a fresh ad object, binds its handlers to events_, sets the
 * listener and only then loads. Handlers take effect when Update drains events_, and closing an
 * interstitial or rewarded video requests its successor, which keeps the cycle going.
 */
#include "ads/admob_controller.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/world.h"
#include "services/cutils.h"

namespace tesserae {

namespace {

// Has to stay equal to RewardedVideoGate::ACTION_NAME, or the reward time recorded here would not
// be the one the gate measures from.
constexpr const char* kRewardedVideoAction = "rewarded_video";

// Depth-first search that includes the object itself. An inactive object ends the search of its
// whole subtree, since nothing below it can be active in the hierarchy.
bool HasActiveWithTag(const GameObject& object, const std::string& tag) {
  if (!object.activeInHierarchy()) return false;
  if (object.tag == tag) return true;
  for (const Transform* child : object.transform().children())
    if (HasActiveWithTag(*child->gameObject, tag)) return true;
  return false;
}

bool AnyActiveWithTag(const World& world, const std::string& tag) {
  for (const GameObject* root : world.roots())
    if (!root->destroyed() && HasActiveWithTag(*root, tag)) return true;
  return false;
}

// The value is printed in micros, unconverted: 1500 with currency USD means 0.0015 USD but reads
// "value: 1500".
std::string PaidText(const char* what, const AdValue& value) {
  // The line ends after the value, with no closing parenthesis: "<what> (currency: USD,
  // value: 1500". Log readers match it as it is.
  return std::string(what) + " (currency: " + value.currencyCode + ", value: " + std::to_string(value.value);
}

}  // namespace

AdmobController* AdmobController::instance = nullptr;

// Repeats the clean-up of OnDestroy for a controller deleted without it; a second Unset finds
// nothing of its own and changes nothing.
AdmobController::~AdmobController() { Unset(); }

void AdmobController::Awake() {
  // An object already destroyed must not take over the instance pointers. Otherwise the latest
  // controller to awake holds both.
  if (gameObject()->destroyed()) return;
  instance = this;
  AdDisplay::instance = this;
}

void AdmobController::OnDestroy() { Unset(); }

// Each pointer is compared first because another object may have claimed it since. If A awakes,
// then B, destroying A leaves both pointers on B.
void AdmobController::Unset() {
  if (instance == this) instance = nullptr;
  if (AdDisplay::instance == this) AdDisplay::instance = nullptr;
}

void AdmobController::Update() { events_->Drain(); }

void AdmobController::Start() {
  if (!sdk) {
    Log::Warning("AdmobController has no ads SDK: no banner, interstitial or rewarded adverts");
    return;
  }
  // Set before Initialize so that it is in place before the first ad request.
  sdk->SetRequestConfiguration(RequestConfiguration{ChildDirectedTreatment::Unspecified});
  // Weak, because the SDK is handed the callback that captures this; a shared_ptr there could make
  // the SDK keep itself alive.
  std::weak_ptr<AdsSdk> weakSdk = sdk;
  std::weak_ptr<MainThreadQueue> alive = events_;
  // This callback may be on any thread, so it touches no member and only passes the work on.
  // `alive` watches events_, which goes away with the controller, so its expiry tells the
  // main-thread task that `this` is no longer valid.
  sdk->Initialize([this, weakSdk, alive] {
    Log::Info("Initialization complete.");
    auto s = weakSdk.lock();
    if (!s) return;
    s->RunOnNextFrame([this, alive] {
      if (!alive.expired()) OnSdkReady();  // the controller may be gone by then
    });
  });
}

void AdmobController::OnSdkReady() {
  npaValue = PlayerPrefs::GetInt(kNpaKey, 0);
  Log::Info("npa = " + std::to_string(npaValue));
  RequestBannerAd();
  RequestAndLoadInterstitialAd();
  if (requestRewardedAtStart) RequestAndLoadRewardedAd();
}

AdRequest AdmobController::CreateAdRequest() {
  AdRequest request;
  // Read anew for each request, so a changed preference counts from the next request on and leaves
  // adverts already requested as they are.
  request.AddExtra(kNpaKey, PlayerPrefs::GetString(kNpaKey, "1"));
  return request;
}

// False before a controller awakes, before the first rewarded request and while a video is still
// loading.
bool AdmobController::IsRewardedAdAvailable() {
  return instance && instance->rewardedAd && instance->rewardedAd->IsLoaded();
}

// Banner

void AdmobController::RequestBannerAd() {
  Log::Info("Requesting Banner ad.");
  if (!sdk) return;
  // Replacing the pointer alone is not a request to leave the screen; Destroy takes the old banner
  // down before its successor is made.
  if (bannerView) bannerView->Destroy();
  bannerView = sdk->CreateBannerAd(bannerAdUnitId, BannerSize::Standard(), BannerPosition::Top);
  BannerAdListener l;
  l.onAdLoaded = MainThreadQueue::Bind<>(events_, [this] { HandleBannerLoaded(); });
  l.onAdFailedToLoad = MainThreadQueue::Bind<const std::string&>(events_, [this](const std::string& message) {
    Log::Info("Banner ad failed to load with error: " + message);
    OnAdFailedToLoadEvent.Invoke();
  });
  l.onAdOpening = MainThreadQueue::Bind<>(events_, [this] {
    Log::Info("Banner ad opening.");
    OnAdOpeningEvent.Invoke();
  });
  l.onAdClosed = MainThreadQueue::Bind<>(events_, [this] {
    Log::Info("Banner ad closed.");
    OnAdClosedEvent.Invoke();
  });
  l.onPaid = MainThreadQueue::Bind<const AdValue&>(
      events_, [](const AdValue& value) { Log::Info(PaidText("Banner ad received a paid event.", value)); });
  bannerView->SetListener(std::move(l));
  // Off the painting screen the banner waits hidden: a loaded banner shows at once,
  // a frame before the loaded event could hide it.
  if (!AnyActiveWithTag(world(), kMainContentTag)) HideBanner();
  bannerView->LoadAd(CreateAdRequest());
}

// Checks the screen again because it may have changed between request and load. It only hides: a
// banner hidden at request time stays so until ShowBanner. OnAdLoadedEvent is shared with the
// interstitial, so its listeners cannot tell which format loaded.
void AdmobController::HandleBannerLoaded() {
  // The banner belongs to the painting screen; anywhere else it loads hidden.
  if (!AnyActiveWithTag(world(), kMainContentTag)) HideBanner();
  Log::Info("HandleAdLoaded event received.");
  Log::Info("Banner ad loaded.");
  OnAdLoadedEvent.Invoke();
}

void AdmobController::ShowBanner() {
  Log::Info("BANNER ADMOB TAMPIL");
  if (bannerView) bannerView->Show();
}

void AdmobController::HideBanner() {
  Log::Info("BANNER ADMOB LEUNGIT");
  if (bannerView) bannerView->Hide();
}

// Resetting the pointer turns later ShowBanner and HideBanner calls into mere log lines until
// RequestBannerAd makes a new banner.
void AdmobController::DestroyBannerAd() {
  if (!bannerView) return;
  bannerView->Destroy();
  bannerView.reset();
}

// Interstitial

void AdmobController::RequestAndLoadInterstitialAd() {
  Log::Info("Requesting Interstitial ad.");
  if (!sdk) return;
  if (interstitial) interstitial->Destroy();
  interstitial = sdk->CreateInterstitialAd(interstitialAdUnitId);
  InterstitialAdListener l;
  l.onAdLoaded = MainThreadQueue::Bind<>(events_, [this] {
    Log::Info("Interstitial ad loaded.");
    OnAdLoadedEvent.Invoke();
  });
  // No retry on a failed load: the next pacing check asks again.
  l.onAdFailedToLoad = MainThreadQueue::Bind<const std::string&>(events_, [this](const std::string& message) {
    Log::Info("Interstitial ad failed to load with error: " + message);
    OnAdFailedToLoadEvent.Invoke();
  });
  l.onAdOpening = MainThreadQueue::Bind<>(events_, [this] {
    Log::Info("Interstitial ad opening.");
    OnAdOpeningEvent.Invoke();
  });
  l.onAdClosed = MainThreadQueue::Bind<>(events_, [this] {
    RequestAndLoadInterstitialAd();  // the next one starts loading before anyone hears of the close
    Log::Info("Interstitial ad closed.");
    OnAdClosedEvent.Invoke();
  });
  l.onAdImpressionRecorded =
      MainThreadQueue::Bind<>(events_, [] { Log::Info("Interstitial ad recorded an impression."); });
  l.onAdFailedToShow = MainThreadQueue::Bind<const std::string&>(
      events_, [](const std::string&) { Log::Info("Interstitial ad failed to show."); });
  l.onPaid = MainThreadQueue::Bind<const AdValue&>(
      events_, [](const AdValue& value) { Log::Info(PaidText("Interstitial ad received a paid event.", value)); });
  interstitial->SetListener(std::move(l));
  interstitial->LoadAd(CreateAdRequest());
}

// True means Show was called on a loaded advert; false leaves everything unchanged and starts no
// load, so the caller may try something else. An interstitial shows once, so the next true needs
// another finished load.
bool AdmobController::ShowInterstitial() {
  Log::Info("INTER ADMOB TAMPIL");
  if (interstitial && interstitial->IsLoaded()) {
    interstitial->Show();
    return true;
  }
  return false;
}

// Requests no replacement, unlike a close: ShowInterstitial returns false until
// RequestAndLoadInterstitialAd has run again and its load has finished.
void AdmobController::DestroyInterstitialAd() {
  if (!interstitial) return;
  interstitial->Destroy();
  interstitial.reset();
}

// Rewarded video

void AdmobController::RequestAndLoadRewardedAd() {
  Log::Info("Requesting Rewarded ad.");
  if (!sdk) return;
  // The previous object is dropped, not destroyed; listeners on it hear nothing more.
  rewardedAd = std::make_shared<RewardedObject>(sdk->CreateRewardedAd(rewardedAdUnitId));
  // The listener below is given to the ad that this RewardedObject owns. Capturing a shared_ptr
  // would close a cycle and could keep both alive after rewardedAd moves on.
  std::weak_ptr<RewardedObject> sender = rewardedAd;
  RewardedAdListener l;
  l.onAdLoaded = MainThreadQueue::Bind<>(events_, [] { Log::Info("HandleRewardedAdLoaded event received"); });
  l.onAdFailedToLoad = MainThreadQueue::Bind<const std::string&>(events_, [](const std::string& message) {
    Log::Info("InterstitialFailedToReceiveAd event received with message: " + message);
  });
  l.onAdOpening = MainThreadQueue::Bind<>(events_, [] { Log::Info("HandleRewardedAdOpening event received"); });
  l.onAdFailedToShow = MainThreadQueue::Bind<const std::string&>(events_, [](const std::string& message) {
    Log::Info("HandleRewardedAdFailedToShow event received with message: " + message);
  });
  l.onUserEarnedReward = MainThreadQueue::Bind<const Reward&>(
      events_, [this, sender](const Reward& reward) { HandleRewardEarned(sender, reward); });
  l.onAdClosed = MainThreadQueue::Bind<>(events_, [this] {
    // Replaces rewardedAd while a handler of the old ad is running. That works because Bind posted
    // a copy of the handler to the queue, so it does not depend on the old listener. Components
    // attached to the old object must attach again to hear the next reward.
    RequestAndLoadRewardedAd();
    Log::Info("HandleRewardedAdClosed event received");
  });
  rewardedAd->ad().SetListener(std::move(l));
  rewardedAd->ad().LoadAd(AdRequest{});
}

// The time is recorded before the listeners run, so one that asks the gate already sees the new
// period, and it is recorded even when the sender is gone. The locked pointer keeps the sender
// alive through Invoke, even if a listener requests a new video and replaces rewardedAd.
void AdmobController::HandleRewardEarned(const std::weak_ptr<RewardedObject>& sender, const Reward& reward) {
  Log::Info("HandleRewardedAdRewarded event received for " + CUtils::DoubleToString(reward.amount) + " " + reward.type);
  // The rewarded gates wait a full period from here.
  CUtils::SetActionTime(kRewardedVideoAction);
  if (auto object = sender.lock()) object->OnUserEarnedReward.Invoke(*object, reward);
}

// Starts no load when nothing is ready; it only logs, and the player sees nothing from here.
void AdmobController::ShowRewardedAd() {
  if (rewardedAd && rewardedAd->IsLoaded())
    rewardedAd->ad().Show();
  else
    Log::Info("Reward based video ad is not ready yet");
}

}  // namespace tesserae
