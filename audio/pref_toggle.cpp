/*
 * Shows the stored preference at start; a click flips the state through TButton, then stores it.
 */
#include "audio/pref_toggle.h"

#include "engine/player_prefs.h"

namespace tesserae {

void PrefToggle::Start() {
  TButton::Start();
  SetIsOn(PlayerPrefs::GetInt(prefKey, defaultOn ? 1 : 0) == 1);
}

void PrefToggle::OnButtonClick() {
  TButton::OnButtonClick();
  PlayerPrefs::SetInt(prefKey, isOn ? 1 : 0);
}

}  // namespace tesserae
