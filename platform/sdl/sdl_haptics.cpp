// Vibration through SDL's haptic API.
//
// Implements:
//   - a short rumble on the first haptic device that can rumble
//   - a count of every request
// Lacks:
//   - patterns and strengths
//   - a device on most desktops: then it logs once and only counts

#include "platform/sdl/sdl_haptics.h"

#include <SDL.h>

#include <string>

#include "engine/log.h"

namespace tesserae {

SdlHaptics::SdlHaptics() {
  initialised_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  if (!initialised_) return;
  for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (!h) continue;
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
      haptic_ = h;
    else
      SDL_HapticClose(h);
  }
}

SdlHaptics::~SdlHaptics() {
  if (haptic_) SDL_HapticClose(haptic_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlHaptics::Vibrate() {
  ++vibrations_;
  if (haptic_ && SDL_HapticRumblePlay(haptic_, kStrength, kMilliseconds) == 0) return;
  if (!warned_) {
    warned_ = true;
    Log::Warning(haptic_ ? std::string("Vibration failed: ") + SDL_GetError()
                         : std::string("No rumble device: vibration is counted only"));
  }
}

}  // namespace tesserae
