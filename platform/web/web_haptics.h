// Vibration in the browser: navigator.vibrate where the browser has it (phones);
// elsewhere each request is only counted, as on a desktop without a rumble device.
#pragma once
#include "engine/haptics.h"

namespace tesserae {

class WebHaptics : public Haptics {
 public:
  static constexpr int kMilliseconds = 250;

  void Vibrate() override;
  // Every request, vibrated or not.
  int vibrations() const { return vibrations_; }

 private:
  int vibrations_ = 0;
  bool warned_ = false;
};

}  // namespace tesserae
