/*
 * Plays a rewarded video on a click if the gate allows it, and otherwise shows a toast with the
 * reason.
 */
#include "ads/rewarded_video_button.h"

#include <string>

#include "ads/admob_controller.h"
#include "audio/sound.h"
#include "engine/log.h"
#include "services/toast.h"

namespace tesserae {

namespace {}  // namespace

bool RewardedVideoButton::IsAvailableToShow() const {
  return RewardedVideoGate::IsActionAvailable() && RewardedVideoGate::IsAdAvailable();
}

void RewardedVideoButton::OnClick() {
  // Read once so that the branches below agree, even if the waiting period ends in between.
  bool actionAvailable = RewardedVideoGate::IsActionAvailable();
  if (actionAvailable && RewardedVideoGate::IsAdAvailable())
    AdmobController::instance->ShowRewardedAd();
  else if (actionAvailable)
    Toast::Say("Ad is not available now, please wait..", RewardedVideoButton::kToastSeconds);
  else
    Toast::Say("Please wait " + std::to_string(RewardedVideoGate::RemainingSeconds()) + " seconds for the next ad",
               RewardedVideoButton::kToastSeconds);
  // Sounds on refused clicks too.
  Sound::PlayButton();
}

}  // namespace tesserae
