// What a sound backend provides. Clips are decoded PCM owned by whoever loaded them;
// voices are the device's handles of playing sounds. The headless device plays
// nothing and records what was asked, so tests can see which sound played when.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tesserae {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<int16_t> samples;  // mono
  float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0; }
};

using VoiceId = uint64_t;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual VoiceId Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
};

}  // namespace tesserae
