// A button that plays a rewarded video, or tells the player why it cannot: the video
// is not loaded yet, or the period since the last reward has not passed.
#pragma once
#include "ads/rewarded_video_gate.h"
#include "engine/component.h"

namespace tesserae {

class RewardedVideoButton : public Component {
 public:
  static constexpr const char* ACTION_NAME = RewardedVideoGate::ACTION_NAME;
  static constexpr float kToastSeconds = 1.5f;

  // Bound to the button.
  void OnClick();
  bool IsAvailableToShow() const;
};

}  // namespace tesserae
