/*
 * Keeps a toggle button in step with a stored preference, which is read at Start and written after
 * the base class has handled a click.
 */
#include "audio/button_vibration_toggle.h"

#include "engine/player_prefs.h"

namespace tesserae {

namespace {
const char* const kVibrationKey = "vibration_enabled";
}

void ButtonVibrationToggle::Start() {
  TButton::Start();
  SetIsOn(PlayerPrefs::GetInt(kVibrationKey, 1) == 1);
}

void ButtonVibrationToggle::OnButtonClick() {
  TButton::OnButtonClick();
  PlayerPrefs::SetInt(kVibrationKey, isOn ? 1 : 0);
}

}  // namespace tesserae
