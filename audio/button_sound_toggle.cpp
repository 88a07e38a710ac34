/*
 * Keeps a toggle button in step with the sound setting, which is read at Start and handed to the
 * sound player on a click.
 */
#include "audio/button_sound_toggle.h"

#include "audio/sound.h"
#include "engine/log.h"

namespace tesserae {

void ButtonSoundToggle::Start() {
  TButton::Start();
  SetIsOn(Sound::IsEnabled());
}

void ButtonSoundToggle::OnButtonClick() {
  TButton::OnButtonClick();
  if (!Sound::instance) {
    Log::Warning("ButtonSoundToggle: no sound player; the setting is unchanged");
    return;
  }
  Sound::instance->SetEnabled(isOn);
}

}  // namespace tesserae
