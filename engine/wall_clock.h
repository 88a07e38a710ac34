// The device's wall clock as seconds since 1970 with a fraction (100 ns steps), read
// in local time as if it were UTC: Unix time plus the current UTC offset. Tests set
// the reading so that clock changes can be played out without waiting.
#pragma once
#include <functional>

namespace tesserae {

class WallClock {
 public:
  static double LocalSeconds();
  // Replaces the reading until reset (an empty function restores the device clock).
  static void SetOverride(std::function<double()> reading);
};

}  // namespace tesserae
