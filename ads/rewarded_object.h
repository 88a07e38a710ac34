// The current rewarded video as the rest of the game sees it: the SDK's ad object, and
// the reward listeners other components attach, called on the main thread. The ads
// controller makes a new one for every rewarded request; a listener hears only the
// object it was attached to.
#pragma once
#include <memory>

#include "ads/rewarded_ad.h"
#include "engine/ui/button.h"

namespace tesserae {

class RewardedObject {
 public:
  explicit RewardedObject(std::shared_ptr<RewardedAd> ad) : ad_(std::move(ad)) {}

  bool IsLoaded() const { return ad_ && ad_->IsLoaded(); }
  RewardedAd& ad() const { return *ad_; }

  // (sender, reward), raised by the ads controller on the main thread.
  UIEvent<const RewardedObject&, const Reward&> OnUserEarnedReward;

 private:
  std::shared_ptr<RewardedAd> ad_;
};

}  // namespace tesserae
