// Scene loading, with or without the screen fader.
#include "services/cutils.h"

#include <string>

#include "engine/log.h"
#include "engine/world.h"
#include "services/screen_fader.h"

namespace tesserae {

void CUtils::LoadScene(World& world, int sceneIndex, bool useScreenFader) {
  if (useScreenFader) {
    if (ScreenFader::instance) {
      // The fader takes over the request, and the return keeps the scene from being loaded here as
      // well. With no fader the request falls through to the direct load.
      ScreenFader::instance->GotoScene(sceneIndex);
      return;
    }
    Log::Warning("No screen fader: scene " + std::to_string(sceneIndex) + " loads without a fade");
  }
  world.LoadScene(sceneIndex);
}

}  // namespace tesserae
