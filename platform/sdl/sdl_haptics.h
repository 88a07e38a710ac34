// Vibration through SDL's haptic API.
//
// Implements:
//   - a short rumble on the first haptic device that can rumble
//   - a count of every request
// Lacks:
//   - patterns and strengths
//   - a device on most desktops: then it logs once and only counts
#pragma once
#include "engine/haptics.h"

struct _SDL_Haptic;

namespace tesserae {

class SdlHaptics : public Haptics {
 public:
  SdlHaptics();
  ~SdlHaptics() override;
  void Vibrate() override;
  int vibrations() const { return vibrations_; }

  static constexpr float kStrength = 0.75f;
  static constexpr unsigned kMilliseconds = 250;

 private:
  _SDL_Haptic* haptic_ = nullptr;
  bool initialised_ = false;
  bool warned_ = false;
  int vibrations_ = 0;
};

}  // namespace tesserae
