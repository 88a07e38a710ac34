#include "ads/rewarded_video_button.h"

#include <string>

#include "ads/admob_controller.h"
#include "audio/sound.h"
#include "engine/log.h"
#include "services/toast.h"

namespace tesserae {

namespace {
void ShowToast(const std::string& message) {
  if (Toast::instance)
    Toast::instance->ShowMessage(message, RewardedVideoButton::kToastSeconds);
  else
    Log::Warning("no toast to show: " + message);
}
}  // namespace

bool RewardedVideoButton::IsAvailableToShow() const {
  return RewardedVideoGate::IsActionAvailable() && RewardedVideoGate::IsAdAvailable();
}

void RewardedVideoButton::OnClick() {
  bool actionAvailable = RewardedVideoGate::IsActionAvailable();
  if (actionAvailable && RewardedVideoGate::IsAdAvailable())
    AdmobController::instance->ShowRewardedAd();
  else if (actionAvailable)
    ShowToast("Ad is not available now, please wait..");
  else
    ShowToast("Please wait " + std::to_string(RewardedVideoGate::RemainingSeconds()) + " seconds for the next ad");
  Sound::PlayButton();
}

}  // namespace tesserae
