// The adverts of the desktop game: one root "Ads" that is a canvas above everything
// else, carrying the simulated ad network and its screens, the next-frame executor,
// both ad controllers (on the simulated SDKs) and the rewarded-video hand-over to
// library items. Values chosen here: the android ad unit slots of the config, a
// 640 x 50 banner strip at the top centre that takes no clicks, rewarded videos of
// five seconds worth rewardedVideoAmount.
//
// Screens (names for scripts): "AdBanner"; "AdInterstitial" with
// "InterstitialCloseButton"; "AdRewarded" with "RewardedCountdown" and
// "RewardedCloseButton" (closing before the countdown ends grants nothing).
#pragma once
#include <cstdint>

namespace tesserae {

class AdmobController;
class Button;
class GameObject;
class LovinController;
class RewardedVideoCallBack;
class SimulatedAdNetwork;
class World;
struct Config;

struct AdsObjects {
  GameObject* root = nullptr;  // "Ads"
  SimulatedAdNetwork* network = nullptr;
  AdmobController* admob = nullptr;
  LovinController* lovin = nullptr;
  RewardedVideoCallBack* rewardedVideoCallBack = nullptr;
  GameObject* banner = nullptr;
  GameObject* interstitial = nullptr;
  GameObject* rewarded = nullptr;
  Button* interstitialClose = nullptr;
  Button* rewardedClose = nullptr;
};

struct AdsOptions {
  static constexpr int kSortingOrder = 1000;  // above every other canvas
  // Tagged "MainContent": the banner stays hidden while it is not active.
  GameObject* mainContent = nullptr;
  // Survives scene loads (build it once, with the persistent app object).
  bool persistent = false;
  uint32_t seed = 1;
  int rewardSeconds = 5;
};

// Reads the ad units, the mediation key and unit, and the simulated network's
// settings (enabled, fill rate, load latency) from `config`.
AdsObjects BuildAds(World& world, const Config& config, const AdsOptions& options = {});

}  // namespace tesserae
