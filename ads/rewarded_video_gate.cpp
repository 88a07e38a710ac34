/*
 * Answers whether a rewarded video may be offered and how long is left to wait, reading the period
 * from the running config and the last reward from the stored action time on each call.
 */
#include "ads/rewarded_video_gate.h"

#include <cmath>
#include <limits>

#include "ads/admob_controller.h"
#include "services/cutils.h"
#include "services/game_config.h"

namespace tesserae {

int RewardedVideoGate::Period() {
  return GameConfig::instance ? GameConfig::instance->rewardedVideoPeriod : Config{}.rewardedVideoPeriod;
}

bool RewardedVideoGate::IsActionAvailable() { return CUtils::IsActionAvailable(ACTION_NAME, Period(), true); }

bool RewardedVideoGate::IsAdAvailable() { return AdmobController::IsRewardedAdAvailable(); }

int RewardedVideoGate::RemainingSeconds() {
  double remaining = Period() - CUtils::GetActionDeltaTime(ACTION_NAME);
  // A clock set far back must not overflow the conversion.
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // NaN would pass through the clamp, and converting it to int is undefined. Otherwise, with a
  // period of 600 and 45.7 seconds gone, 554.3 becomes 554; a negative result means the period is
  // already over.
  if (std::isnan(remaining)) return 0;
  return static_cast<int>(std::clamp(std::trunc(remaining), lo, hi));
}

}  // namespace tesserae
