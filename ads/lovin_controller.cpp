/*
 * Keeps a mediation interstitial loading or ready and shows it on request. Start sets the
 * initialised listener and the key before it initialises the SDK; OnSdkInitialized then sets the
 * interstitial listener and asks for the first load. From there the handlers, run by Update, ask
 * for the next load: at once after a close or a failed display, and after a growing delay when a
 * load fails.
 */
#include "ads/lovin_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_prefs.h"

namespace tesserae {

LovinController* LovinController::instance = nullptr;

LovinController::~LovinController() {
  if (instance == this) instance = nullptr;
}

void LovinController::Awake() {
  if (!gameObject()->destroyed()) instance = this;
}

void LovinController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// Attempt 1 gives 2 s and attempt 3 gives 8 s; attempt 9 is clamped to 6 and gives 64 s.
double LovinController::RetryDelay(int attempt) { return std::pow(2.0, std::clamp(attempt, 0, 6)); }

void LovinController::Start() {
  npaValue = PlayerPrefs::GetInt("npa", 0);
  Log::Info("npa = " + std::to_string(npaValue));
  if (!sdk) {
    Log::Warning("LovinController has no mediation SDK: no mediation interstitials");
    return;
  }
  sdk->SetInitializedListener(MainThreadQueue::Bind<>(events_, [this] { OnSdkInitialized(); }));
  sdk->SetSdkKey(sdkKey);
  sdk->InitializeSdk();
}

void LovinController::OnSdkInitialized() {
  Log::Info("Mediation SDK initialised");
  MediationInterstitialListener l;
  l.onAdLoaded = MainThreadQueue::Bind<const std::string&>(events_, [this](const std::string&) {
    Log::Info("Interstitial loaded");
    // A success resets the back-off, so the next failure waits 2 s again.
    interstitialRetryAttempt = 0;
  });
  l.onAdLoadFailed = MainThreadQueue::Bind<const std::string&, MediationErrorCode>(
      events_, [this](const std::string&, MediationErrorCode code) {
        // Counted before the delay is worked out, so the first failure waits 2 s and not 1 s.
        ++interstitialRetryAttempt;
        Log::Info("Interstitial failed to load with error code: " + std::string(MediationErrorCodeName(code)));
        // Game time, on this controller: a retry dies with it.
        Invoke([this] { LoadInterstitial(); }, RetryDelay(interstitialRetryAttempt));
      });
  l.onAdDisplayFailed = MainThreadQueue::Bind<const std::string&, MediationErrorCode>(
      events_, [this](const std::string&, MediationErrorCode code) {
        Log::Info("Interstitial failed to display with error code: " + std::string(MediationErrorCodeName(code)));
        LoadInterstitial();
      });
  l.onAdHidden = MainThreadQueue::Bind<const std::string&>(events_, [this](const std::string&) {
    Log::Info("Interstitial dismissed");
    LoadInterstitial();
  });
  l.onAdRevenuePaid = MainThreadQueue::Bind<const std::string&>(
      events_, [](const std::string&) { Log::Info("Interstitial revenue paid"); });
  sdk->SetInterstitialListener(std::move(l));
  LoadInterstitial();
}

void LovinController::LoadInterstitial() {
  if (sdk) sdk->LoadInterstitial(InterstitialAdUnitId);
}

// Readiness is asked of the SDK at this moment; on false the caller decides whether to load, as
// CUtilsLovin does.
bool LovinController::ShowInterstitialLovin1() {
  Log::Info("INTER LOVIN TAMPIL");
  if (sdk && sdk->IsInterstitialReady(InterstitialAdUnitId)) {
    sdk->ShowInterstitial(InterstitialAdUnitId);
    Log::Info("Interstitial Show");
    return true;
  }
  return false;
}

}  // namespace tesserae
