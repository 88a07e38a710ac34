// A rewarded video of the ads SDK: the player watches it to earn a reward. It shows
// once. The listener may be called on any thread.
#pragma once
#include <functional>
#include <string>

#include "ads/ad_types.h"

namespace tesserae {

struct RewardedAdListener {
  std::function<void()> onAdLoaded;
  std::function<void(const std::string& message)> onAdFailedToLoad;
  std::function<void()> onAdOpening;
  std::function<void(const std::string& message)> onAdFailedToShow;
  std::function<void(const Reward& reward)> onUserEarnedReward;
  std::function<void()> onAdClosed;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual void SetListener(RewardedAdListener listener) = 0;  // once, before LoadAd
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;  // any thread
  virtual void Show() = 0;
};

}  // namespace tesserae
