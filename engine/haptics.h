// Device vibration. Backends without a rumble device count the requests and do
// nothing else.
#pragma once

namespace tesserae {

class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual void Vibrate() = 0;
};

}  // namespace tesserae
