#include "ads/reward_listener.h"

#include "ads/admob_controller.h"

namespace tesserae {

bool RewardListener::Attach(Handler handler) {
  Detach();
  AdmobController* admob = AdmobController::instance;
  if (!admob || !admob->rewardedAd) return false;
  id_ = admob->rewardedAd->OnUserEarnedReward.AddListener(std::move(handler));
  target_ = admob->rewardedAd;
  return true;
}

void RewardListener::Detach() {
  // The ids of one event are its own, so only the object attached to is touched.
  if (auto object = target_.lock()) object->OnUserEarnedReward.RemoveListener(id_);
  target_.reset();
  id_ = 0;
}

}  // namespace tesserae
