/*
 * Switches between the watch button and the countdown from three sources: the reward event, the
 * end of the countdown and a check repeated each second. Enabling registers these and sets the
 * first face; disabling detaches the reward listener and stops the repeated check. The gate is
 * asked afresh each time, so no availability is stored here.
 */
#include "ads/rewarded_video_group.h"

#include "ads/admob_controller.h"
#include "audio/sound.h"
#include "engine/game_object.h"
#include "services/timer.h"
#include "services/timer_text.h"

namespace tesserae {

void RewardedVideoGroup::OnEnable() {
  // Once only: a listener per enable would complete the countdown many times over.
  if (timerText && !countDownListener_)
    countDownListener_ = timerText->onCountDownComplete.AddListener([this] { OnCountDownComplete(); });
  Timer::Schedule(this, kAttachDelay, [this] { AddEvents(); });

  bool actionAvailable = RewardedVideoGate::IsActionAvailable();
  bool adAvailable = RewardedVideoGate::IsAdAvailable();
  if (!(actionAvailable && adAvailable)) {
    // Hidden at once, since the repeated check first runs a second from now.
    if (buttonGroup) buttonGroup->SetActive(false);
    if (adAvailable && !actionAvailable) ShowTimerText(RewardedVideoGate::RemainingSeconds());
  }

  // A routine left from an earlier enable is stopped first, or two loops would run and only the
  // newer id could be stopped.
  if (updater_) StopCoroutine(updater_);
  updater_ = StartCoroutine(RepeatUpdate());
}

void RewardedVideoGroup::OnDisable() {
  listener_.Detach();
  if (updater_) StopCoroutine(updater_);
  updater_ = 0;
}

Routine RewardedVideoGroup::RepeatUpdate() {
  for (;;) {
    co_await WaitForSeconds{kUpdateSeconds};
    IUpdate();
  }
}

void RewardedVideoGroup::AddEvents() {
  // A task scheduled before the component was switched off must not attach.
  if (!isActiveAndEnabled()) return;
  listener_.Attach(
      [this](const RewardedObject& sender, const Reward& reward) { HandleUserEarnedReward(sender, reward); });
}

bool RewardedVideoGroup::IsAvailableToShow() const {
  return RewardedVideoGate::IsActionAvailable() && RewardedVideoGate::IsAdAvailable();
}

void RewardedVideoGroup::IUpdate() {
  if (buttonGroup) buttonGroup->SetActive(IsAvailableToShow());
}

void RewardedVideoGroup::OnClick() {
  if (AdmobController::instance) AdmobController::instance->ShowRewardedAd();
  Sound::PlayButton();
}

// Starts from the whole period, so the countdown does not depend on whether this reward's time has
// been recorded yet.
void RewardedVideoGroup::HandleUserEarnedReward(const RewardedObject&, const Reward&) {
  if (buttonGroup) buttonGroup->SetActive(false);
  ShowTimerText(RewardedVideoGate::Period());
}

void RewardedVideoGroup::ShowTimerText(int seconds) {
  if (!textGroup) return;
  textGroup->SetActive(true);
  if (!timerText) return;
  timerText->SetTime(seconds);
  timerText->Run();  // a running countdown carries on from the new value
}

void RewardedVideoGroup::OnCountDownComplete() {
  if (textGroup) textGroup->SetActive(false);
  // Without a loaded video nothing is shown; IUpdate brings the button back once one arrives.
  if (buttonGroup && RewardedVideoGate::IsAdAvailable()) buttonGroup->SetActive(true);
}

void RewardedVideoGroup::OnApplicationPause(bool paused) {
  // The remaining time is worked out again from the recorded reward, so time spent paused counts
  // towards the wait.
  if (!paused && textGroup && textGroup->activeSelf()) ShowTimerText(RewardedVideoGate::RemainingSeconds());
}

}  // namespace tesserae
