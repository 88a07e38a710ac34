// A full-screen interstitial of the ads SDK. It shows once: after Show it is no
// longer loaded. The listener may be called on any thread.
#pragma once
#include <functional>
#include <string>

#include "ads/ad_types.h"

namespace tesserae {

struct InterstitialAdListener {
  std::function<void()> onAdLoaded;
  std::function<void(const std::string& message)> onAdFailedToLoad;
  std::function<void()> onAdOpening;
  std::function<void()> onAdClosed;
  std::function<void()> onAdImpressionRecorded;
  std::function<void(const std::string& message)> onAdFailedToShow;
  std::function<void(const AdValue& value)> onPaid;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void SetListener(InterstitialAdListener listener) = 0;  // once, before LoadAd
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;  // any thread
  virtual void Show() = 0;
  virtual void Destroy() = 0;
};

}  // namespace tesserae
