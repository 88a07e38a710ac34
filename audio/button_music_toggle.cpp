/*
 * Keeps a toggle button in step with the stored music setting: Start reads it, a click writes it.
 */
#include "audio/button_music_toggle.h"

#include "audio/music.h"
#include "engine/log.h"

namespace tesserae {

void ButtonMusicToggle::Start() {
  TButton::Start();
  SetIsOn(Music::IsEnabled());
}

void ButtonMusicToggle::OnButtonClick() {
  TButton::OnButtonClick();
  if (!Music::instance) {
    Log::Warning("ButtonMusicToggle: no music player; the setting is unchanged");
    return;
  }
  // Passing true applies the setting to the track at once.
  Music::instance->SetEnabled(isOn, true);
}

}  // namespace tesserae
