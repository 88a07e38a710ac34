// Mono PCM to an Ogg Vorbis file, with libvorbis. The stream's serial number is
// fixed, so the same clip always gives the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio_device.h"

namespace tesserae::soundgen {

// `quality` is libvorbis's VBR quality, -0.1 to 1. Empty on failure.
std::vector<uint8_t> EncodeOggVorbis(const AudioClip& clip, float quality);

// Replaces `path` atomically.
bool SaveOggVorbis(const std::string& path, const AudioClip& clip, float quality);

}  // namespace tesserae::soundgen
