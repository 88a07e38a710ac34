// RIFF/WAVE files to and from AudioClip. Reads integer PCM of 8, 16, 24 or 32 bits
// (plain or "extensible" headers) with any number of channels, mixed down to mono;
// writes mono 16-bit PCM. Never throws: bad input gives a result with an error and one
// log line ("Couldn't decode sound: ...").
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio_device.h"

namespace tesserae {

struct WavResult {
  std::shared_ptr<AudioClip> clip;
  std::string error;
  explicit operator bool() const { return clip != nullptr; }
};

class Wav {
 public:
  // Files larger than this are not read (about 25 minutes of 44.1 kHz stereo).
  static constexpr uint64_t kMaxFileBytes = 256ull << 20;
  static constexpr int kMinSampleRate = 1000;
  static constexpr int kMaxSampleRate = 384000;

  // `name` becomes the clip's name.
  static WavResult Decode(std::span<const uint8_t> bytes, std::string name = {});
  // Mono 16-bit PCM; empty for a clip whose rate is outside the limits above.
  static std::vector<uint8_t> Encode(const AudioClip& clip);

  // The clip is named after the file, without folder and extension.
  static WavResult LoadFile(const std::string& path);
  // Writes a temporary file beside `path`, syncs it and renames it over `path`.
  static bool SaveFile(const std::string& path, const AudioClip& clip);
};

}  // namespace tesserae
