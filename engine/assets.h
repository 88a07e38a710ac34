// The game's built assets (pictures, sounds, the fallback font): "$TESSERAE_ASSETS"
// when set, else the "assets" folder beside the executable (a build folder), else the
// installed data folder relative to the executable ("../share/tesserae" from "bin/"),
// so an installed or moved prefix works without the build folder. Files are looked up
// by plain name only, so a name from outside can never reach another folder.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/audio_device.h"

namespace tesserae {

class Assets {
 public:
  // The assets folder; empty when the variable is unset and neither folder exists.
  static std::string Root();
  // Replaces the lookup (tests, or a backend that knows better); empty restores it.
  static void SetRoot(std::string root);
  // Root() + "/sounds"; empty without a root.
  static std::string SoundsFolder();
  // Root() + "/fonts/" + fileName when that file exists, else empty.
  static std::string FontFile(std::string_view fileName);
  // Decodes a compressed sound file's bytes (the game's are Ogg Vorbis) into a clip
  // named `name`; null, with a log line, when it cannot. The platform's mixer gives one.
  using SoundDecoder =
      std::function<std::shared_ptr<AudioClip>(std::span<const uint8_t> bytes, const std::string& name)>;
  // Replaces the decoder; an empty one leaves only WAV files readable.
  static void SetSoundDecoder(SoundDecoder decoder);
  // "Win" reads <sounds>/Win.ogg through the decoder, or else <sounds>/Win.wav. Null
  // (and logged) when the name is not plain, or the file is missing or bad.
  static std::shared_ptr<AudioClip> LoadSound(std::string_view name);
  // A file for sound `name` is in the sounds folder.
  static bool HasSound(std::string_view name);
};

}  // namespace tesserae
