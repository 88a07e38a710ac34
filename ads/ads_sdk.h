// The ads SDK as the game uses it: banner, interstitial and rewarded formats. This is
// everything AdmobController asks of it; an implementation provides exactly this.
//
// Implementations: ScriptedAdsSdk (tests: everything happens on command, on the
// thread the test picks) and SimulatedAdsSdk (the desktop game: a stand-in network
// drawn on its own canvas). A phone build would wrap the platform's plugin here.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ads/ad_types.h"
#include "ads/banner_ad.h"
#include "ads/interstitial_ad.h"
#include "ads/rewarded_ad.h"

namespace tesserae {

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;

  virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
  // `onComplete` may run on any thread, once.
  virtual void Initialize(std::function<void()> onComplete) = 0;
  // The SDK's next-frame executor: runs `task` on the main thread during the next
  // frame's update. Callable from any thread.
  virtual void RunOnNextFrame(std::function<void()> task) = 0;

  // New, unloaded ad objects (never null).
  virtual std::shared_ptr<BannerAd> CreateBannerAd(const std::string& adUnitId, BannerSize size,
                                                   BannerPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
  virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
};

}  // namespace tesserae
