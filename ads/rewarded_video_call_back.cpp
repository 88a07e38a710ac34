/*
 * Listens to the current rewarded video and passes an earned reward, as the library item waiting
 * for it, to the function given to SetRewardHandOver.
 */
#include "ads/rewarded_video_call_back.h"

#include "engine/log.h"
#include "services/game_state.h"
#include "services/timer.h"

namespace tesserae {

// The local static is built on first use, so the hand-over can be set before any component exists.
RewardedVideoCallBack::RewardHandOver& RewardedVideoCallBack::handOver() {
  static RewardHandOver value;
  return value;
}

void RewardedVideoCallBack::SetRewardHandOver(RewardHandOver handOver_) { handOver() = std::move(handOver_); }

void RewardedVideoCallBack::OnEnable() {
  Timer::Schedule(this, kAttachDelay, [this] { AddEvents(); });
}

void RewardedVideoCallBack::AddEvents() {
  // The component may have been disabled during the delay.
  if (!isActiveAndEnabled()) return;
  listener_.Attach(
      [this](const RewardedObject& sender, const Reward& reward) { HandleUserEarnedReward(sender, reward); });
}

void RewardedVideoCallBack::HandleUserEarnedReward(const RewardedObject&, const Reward&) {
  // The item is read when the timer fires, not when the reward arrives.
  Timer::Schedule(this, 0, [] {
    LibraryItem* item = GameState::itemWatchingAd;
    if (!item) return;  // nobody asked: the reward is ignored
    if (handOver())
      handOver()(*item);
    else
      Log::Warning("a rewarded video finished but nothing hands rewards to library items");
  });
}

}  // namespace tesserae
