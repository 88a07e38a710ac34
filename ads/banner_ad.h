// A banner of the ads SDK. The SDK may call the listener on any thread; whoever
// listens hands the call to the main thread before touching the scene.
#pragma once
#include <functional>
#include <string>

#include "ads/ad_types.h"

namespace tesserae {

struct BannerAdListener {
  std::function<void()> onAdLoaded;
  std::function<void(const std::string& message)> onAdFailedToLoad;
  std::function<void()> onAdOpening;
  std::function<void()> onAdClosed;
  std::function<void(const AdValue& value)> onPaid;
};

class BannerAd {
 public:
  virtual ~BannerAd() = default;
  // Set once, before LoadAd.
  virtual void SetListener(BannerAdListener listener) = 0;
  // A loaded banner is visible until hidden.
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Takes the banner off the screen for good; no event follows.
  virtual void Destroy() = 0;
};

}  // namespace tesserae
