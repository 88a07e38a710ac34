// The game's built assets (the generated sounds, for now): "$TESSERAE_ASSETS" when
// set, else the "assets" folder beside the executable. Files are looked up by plain
// name only, so a name from outside can never reach another folder.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio_device.h"

namespace tesserae {

class Assets {
 public:
  // The assets folder; empty when neither the variable nor the executable's folder
  // can be found.
  static std::string Root();
  // Replaces the lookup (tests, or a backend that knows better); empty restores it.
  static void SetRoot(std::string root);
  // Root() + "/sounds".
  static std::string SoundsFolder();
  // "Win" reads <sounds>/Win.wav. Null (and logged) when the name is not plain, or
  // the file is missing or bad.
  static std::shared_ptr<AudioClip> LoadSound(std::string_view name);
};

}  // namespace tesserae
