/*
 * Turns the advert interfaces into calls on the simulated network. Each advert object holds a weak
 * handle to the network and passes it callbacks that hold the advert weakly, so either side may go
 * first. A load asks for a fill and later raises loaded or failed; a show hands over the closing
 * callback, and for a video the reward callback too. The adverts must be owned by shared_ptr,
 * because weak_from_this is empty otherwise and every answer would be dropped.
 */
#include "ads/simulated_ads_sdk.h"

#include "engine/log.h"

namespace tesserae {

namespace {

using Handle = SimulatedAdNetwork::Handle;

// Used where no listener event reports the missing network; the full-screen Show methods resolve
// it quietly and raise onAdFailedToShow instead.
SimulatedAdNetwork* NetworkOrWarn(const Handle& handle) {
  SimulatedAdNetwork* n = SimulatedAdNetwork::Resolve(handle);
  if (!n) Log::Warning("simulated ad network is gone: advert request ignored");
  return n;
}

// The strip is up only while the banner is loaded, wanted and not destroyed. Every change to one
// of those flags is followed by Refresh, which passes the combined result on.
class Banner final : public BannerAd, public std::enable_shared_from_this<Banner> {
 public:
  // No destructor work: at shutdown the strip may be gone first. The controller
  // destroys a banner before it drops it.
  explicit Banner(Handle network) : network_(std::move(network)) {}

  void SetListener(BannerAdListener listener) override { listener_ = std::move(listener); }
  void LoadAd(const AdRequest&) override {
    SimulatedAdNetwork* n = NetworkOrWarn(network_);
    if (!n || destroyed_) return;
    std::weak_ptr<Banner> self = weak_from_this();
    n->RequestFill([self](bool filled, const std::string& error) {
      auto b = self.lock();
      // The banner may have been dropped or destroyed during the load latency; its listener then
      // hears nothing.
      if (!b || b->destroyed_) return;
      if (!filled) return CallIfSet(b->listener_.onAdFailedToLoad, error);
      b->loaded_ = true;
      // Refreshed before the event, so a listener that calls Hide has the last word.
      b->Refresh();
      CallIfSet(b->listener_.onAdLoaded);
    });
  }
  // Before a load is filled this only records the wish; the strip comes up when the fill arrives.
  void Show() override {
    visible_ = true;
    Refresh();
  }
  void Hide() override {
    visible_ = false;
    Refresh();
  }
  void Destroy() override {
    destroyed_ = true;
    Refresh();
  }

 private:
  void Refresh() {
    // The address serves only as an identity for the network to compare, so a banner can take down
    // its own strip but not another's.
    if (auto* n = SimulatedAdNetwork::Resolve(network_)) n->SetBannerShown(this, loaded_ && visible_ && !destroyed_);
  }
  Handle network_;
  BannerAdListener listener_;
  // Visible from the start, so a banner appears on loading unless Hide was called first.
  bool loaded_ = false, visible_ = true, destroyed_ = false;
};

// Each filled load is good for one show. Failures to show are reported through the listener,
// inside the Show call itself.
class Interstitial final : public InterstitialAd, public std::enable_shared_from_this<Interstitial> {
 public:
  explicit Interstitial(Handle network) : network_(std::move(network)) {}

  void SetListener(InterstitialAdListener listener) override { listener_ = std::move(listener); }
  void LoadAd(const AdRequest&) override {
    SimulatedAdNetwork* n = NetworkOrWarn(network_);
    if (!n || destroyed_) return;
    std::weak_ptr<Interstitial> self = weak_from_this();
    n->RequestFill([self](bool filled, const std::string& error) {
      auto i = self.lock();
      if (!i || i->destroyed_) return;
      if (!filled) return CallIfSet(i->listener_.onAdFailedToLoad, error);
      i->loaded_ = true;
      CallIfSet(i->listener_.onAdLoaded);
    });
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    SimulatedAdNetwork* n = SimulatedAdNetwork::Resolve(network_);
    if (!loaded_ || !n) return CallIfSet(listener_.onAdFailedToShow, std::string("The interstitial is not loaded"));
    std::weak_ptr<Interstitial> self = weak_from_this();
    if (!n->ShowInterstitial([self] {
          if (auto i = self.lock()) CallIfSet(i->listener_.onAdClosed);
        }))
      return CallIfSet(listener_.onAdFailedToShow, std::string("Another advert is showing"));
    // Cleared only once the network has accepted the advert, so one refused because another is
    // showing stays loaded for a later try. It is cleared before the events, so their listeners
    // see it as used.
    loaded_ = false;
    CallIfSet(listener_.onAdOpening);
    CallIfSet(listener_.onAdImpressionRecorded);
  }
  // Stops later shows and pending load answers, but does not close an advert already on screen.
  void Destroy() override {
    destroyed_ = true;
    loaded_ = false;
  }

 private:
  Handle network_;
  InterstitialAdListener listener_;
  bool loaded_ = false, destroyed_ = false;
};

// Keep the object alive until its video closes: both callbacks hold it weakly, and a reward for an
// object that is gone is skipped.
class Rewarded final : public RewardedAd, public std::enable_shared_from_this<Rewarded> {
 public:
  explicit Rewarded(Handle network) : network_(std::move(network)) {}

  void SetListener(RewardedAdListener listener) override { listener_ = std::move(listener); }
  void LoadAd(const AdRequest&) override {
    SimulatedAdNetwork* n = NetworkOrWarn(network_);
    if (!n) return;
    std::weak_ptr<Rewarded> self = weak_from_this();
    n->RequestFill([self](bool filled, const std::string& error) {
      auto r = self.lock();
      if (!r) return;
      if (!filled) return CallIfSet(r->listener_.onAdFailedToLoad, error);
      r->loaded_ = true;
      CallIfSet(r->listener_.onAdLoaded);
    });
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    SimulatedAdNetwork* n = SimulatedAdNetwork::Resolve(network_);
    if (!loaded_ || !n) return CallIfSet(listener_.onAdFailedToShow, std::string("The rewarded video is not loaded"));
    std::weak_ptr<Rewarded> self = weak_from_this();
    // Copied when the show starts, so a later change to the network's reward does not alter this
    // one.
    Reward reward = n->reward;
    // When the countdown runs out, the network calls the reward callback first and then the
    // closing one; an early close calls only the second.
    bool shown = n->ShowRewarded(
        [self, reward] {
          if (auto r = self.lock()) CallIfSet(r->listener_.onUserEarnedReward, reward);
        },
        [self] {
          if (auto r = self.lock()) CallIfSet(r->listener_.onAdClosed);
        });
    if (!shown) return CallIfSet(listener_.onAdFailedToShow, std::string("Another advert is showing"));
    loaded_ = false;
    CallIfSet(listener_.onAdOpening);
  }

 private:
  Handle network_;
  RewardedAdListener listener_;
  bool loaded_ = false;
};

}  // namespace

// With the network gone, only the warning is logged and onComplete is never called.
void SimulatedAdsSdk::Initialize(std::function<void()> onComplete) {
  if (SimulatedAdNetwork* n = NetworkOrWarn(network_)) n->After(0, std::move(onComplete));
}

// Goes through the queue and not the network, so posted tasks do not depend on the network being
// there or active.
void SimulatedAdsSdk::RunOnNextFrame(std::function<void()> task) { mainThread_->Post(std::move(task)); }

std::shared_ptr<BannerAd> SimulatedAdsSdk::CreateBannerAd(const std::string&, BannerSize, BannerPosition) {
  // One strip at the top; the size and place the game asks for are the only ones it has.
  return std::make_shared<Banner>(network_);
}

std::shared_ptr<InterstitialAd> SimulatedAdsSdk::CreateInterstitialAd(const std::string&) {
  return std::make_shared<Interstitial>(network_);
}

std::shared_ptr<RewardedAd> SimulatedAdsSdk::CreateRewardedAd(const std::string&) {
  return std::make_shared<Rewarded>(network_);
}

}  // namespace tesserae
