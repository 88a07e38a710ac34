// The ads SDK on the desktop: banner, interstitial and rewarded adverts of the
// SimulatedAdNetwork. Its events are raised on the main thread, from the network's
// routines. RunOnNextFrame posts to `mainThread` (drain it with a
// MainThreadDispatcher). Lacks: paid and impression-revenue events (the network
// earns nothing); child-directed settings are accepted and ignored.
#pragma once
#include <memory>

#include "ads/ads_sdk.h"
#include "ads/main_thread_queue.h"
#include "ads/simulated_ad_network.h"

namespace tesserae {

class SimulatedAdsSdk : public AdsSdk {
 public:
  SimulatedAdsSdk(SimulatedAdNetwork::Handle network, std::shared_ptr<MainThreadQueue> mainThread)
      : network_(std::move(network)), mainThread_(std::move(mainThread)) {}

  void SetRequestConfiguration(const RequestConfiguration&) override {}
  // Completes on the next frame.
  void Initialize(std::function<void()> onComplete) override;
  void RunOnNextFrame(std::function<void()> task) override;
  std::shared_ptr<BannerAd> CreateBannerAd(const std::string& adUnitId, BannerSize size,
                                           BannerPosition position) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

 private:
  SimulatedAdNetwork::Handle network_;
  std::shared_ptr<MainThreadQueue> mainThread_;
};

}  // namespace tesserae
