// Drives the ad-mediation SDK, for interstitials only: loads one as soon as the SDK is
// initialised, loads again after every close and display failure, and after a failed
// load waits 2, 4, 8, 16, 32, then 64 s for every later failure, until one loads.
//
// SDK events may come on any thread; every handler runs in this controller's Update.
#pragma once
#include <memory>
#include <string>

#include "ads/main_thread_queue.h"
#include "ads/mediation_sdk.h"
#include "engine/component.h"

namespace tesserae {

class LovinController : public Component {
 public:
  // Set in the scene: the SDK (required), its key and the interstitial unit.
  std::shared_ptr<MediationSdk> sdk;
  std::string sdkKey;
  std::string InterstitialAdUnitId;

  static LovinController* instance;
  int interstitialRetryAttempt = 0;  // consecutive failed loads since the last success
  int npaValue = -1;                 // the integer "npa" preference, read at start; only logged

  void LoadInterstitial();
  // True when an interstitial was ready and is now showing. Never asks for a load.
  bool ShowInterstitialLovin1();

  // Seconds before the next load after `attempt` consecutive failures: 2^min(6, attempt).
  static double RetryDelay(int attempt);

  size_t pendingEvents() const { return events_->size(); }

  ~LovinController() override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override { events_->Drain(); }
  void OnDestroy() override;

 private:
  void OnSdkInitialized();
  std::shared_ptr<MainThreadQueue> events_ = std::make_shared<MainThreadQueue>();
};

}  // namespace tesserae
