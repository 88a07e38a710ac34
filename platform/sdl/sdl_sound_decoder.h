// Sound files decoded by SDL_mixer (Ogg Vorbis, WAV, whatever its build reads) into
// the engine's clips: mono 16-bit at the mixer's rate. SDL_mixer decodes only while it
// is open, so where the game has no device of its own (headless, or none opened) the
// decoder opens the mixer on SDL's silent "dummy" driver for as long as it lives.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/audio_device.h"

namespace tesserae {

class SdlSoundDecoder {
 public:
  // Null, with one warning logged, when not even the silent mixer opens.
  static std::unique_ptr<SdlSoundDecoder> Open();
  ~SdlSoundDecoder();
  SdlSoundDecoder(const SdlSoundDecoder&) = delete;
  SdlSoundDecoder& operator=(const SdlSoundDecoder&) = delete;

  // Null, with a log line naming `name`, for bytes the mixer cannot read.
  std::shared_ptr<AudioClip> Decode(std::span<const uint8_t> bytes, const std::string& name) const;
  // Makes Assets::LoadSound decode through this decoder until it is destroyed.
  void Install();

 private:
  SdlSoundDecoder(bool ownsMixer, int frequency, uint16_t format, int channels);
  bool ownsMixer_;
  bool installed_ = false;
  int frequency_;
  uint16_t format_;
  int channels_;
};

}  // namespace tesserae
