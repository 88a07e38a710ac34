// The ad-mediation SDK as the game uses it: interstitials only, held by the SDK and
// named by ad unit. This is everything LovinController asks of it.
//
// Implementations: ScriptedMediationSdk (tests) and SimulatedMediationSdk (desktop).
// Listeners may be called on any thread.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tesserae {

enum class MediationErrorCode { Unknown, NoFill, NetworkError, Timeout, NotReady, AlreadyShowing };

// The code's name as logged ("NoFill").
std::string_view MediationErrorCodeName(MediationErrorCode code);

struct MediationInterstitialListener {
  std::function<void(const std::string& adUnitId)> onAdLoaded;
  std::function<void(const std::string& adUnitId, MediationErrorCode code)> onAdLoadFailed;
  std::function<void(const std::string& adUnitId, MediationErrorCode code)> onAdDisplayFailed;
  std::function<void(const std::string& adUnitId)> onAdHidden;
  std::function<void(const std::string& adUnitId)> onAdRevenuePaid;
};

class MediationSdk {
 public:
  virtual ~MediationSdk() = default;

  virtual void SetSdkKey(const std::string& sdkKey) = 0;
  // Called once the SDK is initialised (set before InitializeSdk).
  virtual void SetInitializedListener(std::function<void()> listener) = 0;
  virtual void InitializeSdk() = 0;

  virtual void SetInterstitialListener(MediationInterstitialListener listener) = 0;
  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;
};

}  // namespace tesserae
