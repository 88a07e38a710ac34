/*
 * Stored settings are looked up at the call, not cached; the system's wish lives in memory only,
 * and either source alone reduces motion.
 */
#include "services/accessibility_settings.h"

#include "engine/player_prefs.h"

namespace tesserae {

namespace {
bool gSystemReducedMotion = false;
}

bool AccessibilitySettings::LeftHanded() { return PlayerPrefs::GetInt(leftHandedKey, 0) == 1; }

bool AccessibilitySettings::ReducedMotion() {
  return gSystemReducedMotion || PlayerPrefs::GetInt(reducedMotionKey, 0) == 1;
}

void AccessibilitySettings::SetSystemReducedMotion(bool reduced) { gSystemReducedMotion = reduced; }

}  // namespace tesserae
