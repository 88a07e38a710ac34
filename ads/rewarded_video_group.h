// A watch button that gives way to a countdown after a reward. It shows one of three
// faces: the watch button (period passed and a video loaded), nothing (no video
// yet), or the countdown to the next allowed video. The watch button is re-checked
// every second, independently of the countdown.
#pragma once
#include "ads/reward_listener.h"
#include "ads/rewarded_video_gate.h"
#include "engine/component.h"

namespace tesserae {

class GameObject;
class TimerText;

class RewardedVideoGroup : public Component {
 public:
  static constexpr const char* ACTION_NAME = RewardedVideoGate::ACTION_NAME;
  static constexpr float kAttachDelay = 0.1f;  // the controller's object may be made later
  static constexpr float kUpdateSeconds = 1.0f;

  // Set in the scene. The countdown lives inside textGroup and counts down.
  GameObject* buttonGroup = nullptr;
  GameObject* textGroup = nullptr;
  TimerText* timerText = nullptr;

  void OnClick();  // bound to the watch button
  bool IsAvailableToShow() const;
  void IUpdate();
  void HandleUserEarnedReward(const RewardedObject& sender, const Reward& reward);
  void ShowTimerText(int seconds);
  void OnCountDownComplete();
  void AddEvents();

  const RewardListener& rewardListener() const { return listener_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;

 private:
  Routine RepeatUpdate();
  RewardListener listener_;
  int countDownListener_ = 0;
  RoutineId updater_ = 0;
};

}  // namespace tesserae
