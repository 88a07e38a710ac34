// Hands a rewarded video's reward to the library item that asked for it
// (GameState::itemWatchingAd), one frame after the reward, never inside the event.
#pragma once
#include <functional>

#include "ads/reward_listener.h"
#include "ads/rewarded_video_gate.h"
#include "engine/component.h"

namespace tesserae {

class LibraryItem;

class RewardedVideoCallBack : public Component {
 public:
  static constexpr const char* ACTION_NAME = RewardedVideoGate::ACTION_NAME;
  static constexpr float kAttachDelay = 0.1f;

  // What "give the item its reward" is: the library calls LibraryItem::HandleUserEarnedReward
  // here. Set once at start-up; unset, a reward is logged and dropped.
  using RewardHandOver = std::function<void(LibraryItem& item)>;
  static void SetRewardHandOver(RewardHandOver handOver);

  void HandleUserEarnedReward(const RewardedObject& sender, const Reward& reward);
  void AddEvents();

  const RewardListener& rewardListener() const { return listener_; }

 protected:
  void OnEnable() override;
  void OnDisable() override { listener_.Detach(); }

 private:
  static RewardHandOver& handOver();
  RewardListener listener_;
};

}  // namespace tesserae
