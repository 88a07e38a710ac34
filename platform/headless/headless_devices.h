// The null backend's devices. Audio plays nothing but keeps an exact record of what
// was asked (clip, volume, loop, game time); haptics counts vibrations. Tests read
// both. A non-looping voice counts as playing until its clip's length has passed in
// game time.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio_device.h"
#include "engine/haptics.h"

namespace tesserae {

class World;

class HeadlessAudio : public AudioDevice {
 public:
  explicit HeadlessAudio(const World& world) : world_(world) {}
  struct PlayRecord {
    std::string clip;
    float volume;
    bool loop;
    double time;
  };
  std::vector<PlayRecord> plays;

  VoiceId Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  float VolumeOf(VoiceId voice) const;

 private:
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    float volume;
    bool loop;
    double start;
    bool stopped = false;
  };
  const World& world_;
  std::unordered_map<VoiceId, Voice> voices_;
  VoiceId next_ = 1;
};

class HeadlessHaptics : public Haptics {
 public:
  explicit HeadlessHaptics(const World& world) : world_(world) {}
  std::vector<double> vibrations;  // game time of each
  void Vibrate() override;

 private:
  const World& world_;
};

}  // namespace tesserae
