// The ad-mediation SDK on the desktop: interstitials of the SimulatedAdNetwork, one
// ready slot per ad unit. Events are raised on the main thread. Lacks: revenue
// events (the network earns nothing); the SDK key is kept but never checked.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ads/mediation_sdk.h"
#include "ads/simulated_ad_network.h"

namespace tesserae {

class SimulatedMediationSdk : public MediationSdk, public std::enable_shared_from_this<SimulatedMediationSdk> {
 public:
  explicit SimulatedMediationSdk(SimulatedAdNetwork::Handle network) : network_(std::move(network)) {}

  void SetSdkKey(const std::string& sdkKey) override { sdkKey_ = sdkKey; }
  void SetInitializedListener(std::function<void()> listener) override { onInitialized_ = std::move(listener); }
  // Completes on the next frame.
  void InitializeSdk() override;
  void SetInterstitialListener(MediationInterstitialListener listener) override { listener_ = std::move(listener); }
  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) const override;
  void ShowInterstitial(const std::string& adUnitId) override;

 private:
  SimulatedAdNetwork::Handle network_;
  std::string sdkKey_;
  std::function<void()> onInitialized_;
  MediationInterstitialListener listener_;
  std::map<std::string, bool> ready_;
};

}  // namespace tesserae
