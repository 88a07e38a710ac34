// The ad-mediation SDK for tests: loads and shows are recorded, and the test answers
// them on command (Fire...), on any thread.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ads/mediation_sdk.h"

namespace tesserae {

class ScriptedMediationSdk : public MediationSdk {
 public:
  std::string sdkKey;
  int initializeCalls = 0;
  std::vector<std::string> loads;  // ad unit of each LoadInterstitial
  std::vector<std::string> shows;  // ad unit of each ShowInterstitial
  std::atomic<bool> ready{false};  // an interstitial is ready (for any unit)

  void SetSdkKey(const std::string& key) override { sdkKey = key; }
  void SetInitializedListener(std::function<void()> listener) override { onInitialized_ = std::move(listener); }
  void InitializeSdk() override { ++initializeCalls; }
  void SetInterstitialListener(MediationInterstitialListener listener) override { listener_ = std::move(listener); }
  void LoadInterstitial(const std::string& adUnitId) override { loads.push_back(adUnitId); }
  bool IsInterstitialReady(const std::string&) const override { return ready; }
  void ShowInterstitial(const std::string& adUnitId) override {
    shows.push_back(adUnitId);
    ready = false;
  }

  // Any thread. FireLoaded marks it ready first.
  void FireInitialized() { Call(onInitialized_); }
  void FireLoaded(const std::string& adUnitId) {
    ready = true;
    Call(listener_.onAdLoaded, adUnitId);
  }
  void FireLoadFailed(const std::string& adUnitId, MediationErrorCode code) {
    Call(listener_.onAdLoadFailed, adUnitId, code);
  }
  void FireDisplayFailed(const std::string& adUnitId, MediationErrorCode code) {
    Call(listener_.onAdDisplayFailed, adUnitId, code);
  }
  void FireHidden(const std::string& adUnitId) { Call(listener_.onAdHidden, adUnitId); }
  void FireRevenuePaid(const std::string& adUnitId) { Call(listener_.onAdRevenuePaid, adUnitId); }

  bool hasInterstitialListener() const { return static_cast<bool>(listener_.onAdLoaded); }

 private:
  template <class F, class... A>
  static void Call(const F& f, const A&... a) {
    if (f) f(a...);
  }
  std::function<void()> onInitialized_;
  MediationInterstitialListener listener_;
};

}  // namespace tesserae
