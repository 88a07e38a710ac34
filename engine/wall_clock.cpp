/*
 * Reads the system clock and shifts it by the local UTC offset, unless a replacement function is
 * set.
 */
#include "engine/wall_clock.h"

#include <chrono>
#include <ctime>

namespace tesserae {

namespace {
std::function<double()>& Override() {
  static std::function<double()> f;
  return f;
}
}  // namespace

double WallClock::LocalSeconds() {
  if (Override()) return Override()();
  auto now = std::chrono::system_clock::now();
  auto ticks =
      std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(now.time_since_epoch())
          .count();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is in seconds east of UTC and includes daylight saving, so at UTC+2 the result is
  // 7200 more than Unix time.
  return static_cast<double>(ticks) / 1e7 + static_cast<double>(local.tm_gmtoff);
}

void WallClock::SetOverride(std::function<double()> reading) { Override() = std::move(reading); }

}  // namespace tesserae
