/*
 * Keeps booleans, doubles and action times in PlayerPrefs. An action's time is stored as text
 * under its name plus "_time", and the gate in IsActionAvailable compares it with the local clock.
 */
#include "services/cutils.h"

#include <cmath>
#include <limits>

#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/wall_clock.h"

namespace tesserae {

void CUtils::SetBool(const std::string& key, bool value) { PlayerPrefs::SetInt(key, value ? 1 : 0); }

bool CUtils::GetBool(const std::string& key, bool defaultValue) {
  // A stored number other than 1 reads as false.
  return PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) == 1;
}

std::string CUtils::DoubleToString(double target) {
  char buf[64];
  // to_chars writes no terminator, so the length comes from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, target);
  return std::string(buf, r.ptr);
}

double CUtils::GetDouble(const std::string& key, double defaultValue) {
  std::string text = PlayerPrefs::GetString(key, DoubleToString(defaultValue));
  if (text.empty()) return 0;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "12abc" is refused, not read as 12.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
    Log::Error("stored number under '" + key + "' does not parse: '" + text + "'");
    return 0;
  }
  return v;
}

double ActionTimes::GetCurrentTime() { return WallClock::LocalSeconds(); }

double ActionTimes::GetActionTime(const std::string& action) { return CUtils::GetDouble(action + "_time", 0); }

void ActionTimes::SetActionTime(const std::string& action) {
  PlayerPrefs::SetString(action + "_time", CUtils::DoubleToString(GetCurrentTime()));
}

double ActionTimes::GetActionDeltaTime(const std::string& action) {
  double t = GetActionTime(action);
  // Zero stands for no recorded time, so the result is 0 and not the full clock value.
  if (t == 0) return 0;
  return GetCurrentTime() - t;
}

bool ActionTimes::IsActionAvailable(const std::string& action, int time, bool availableFirstTime) {
  if (PlayerPrefs::HasKey(action + "_time")) {
    double elapsed = GetCurrentTime() - GetActionTime(action);
    // Truncate toward zero as a 32-bit integer; out-of-range values saturate
    // instead of being undefined.
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // NaN is tested first because clamp would let it through. With time = 60, 59.9 seconds
    // truncates to 59 and is still too early.
    int whole = std::isnan(elapsed) ? 0 : static_cast<int>(std::clamp(std::trunc(elapsed), lo, hi));
    return whole >= time;
  }
  // This path records nothing, so the caller must call SetActionTime once the action has happened;
  // otherwise the waiting period starts now.
  if (availableFirstTime) return true;
  SetActionTime(action);
  return false;
}

}  // namespace tesserae
