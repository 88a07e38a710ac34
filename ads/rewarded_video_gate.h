// When a rewarded video may be offered: the "rewarded_video" action gate (open the
// first time) and a loaded video. Shared by the rewarded button and group.
#pragma once

namespace tesserae {

class RewardedVideoGate {
 public:
  static constexpr const char* ACTION_NAME = "rewarded_video";

  // rewardedVideoPeriod of the running config (its default when there is none).
  static int Period();
  // At least a whole period since the last reward, or none recorded yet.
  static bool IsActionAvailable();
  // The ads controller has a rewarded video loaded.
  static bool IsAdAvailable();
  // Period minus the seconds since the last reward, truncated toward zero; the
  // period itself when none is recorded.
  static int RemainingSeconds();
};

}  // namespace tesserae
