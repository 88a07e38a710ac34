// Sound through SDL_mixer: a voice is a mixer channel playing a chunk made from an
// AudioClip's PCM, converted once to the device's format and cached while the clip lives.
//
// Implements:
//   - play once or looped
//   - stop
//   - per-voice volume
//   - playing state
//   - as many voices as asked for: channels are added, up to 64
// Lacks:
//   - pitch and pan
//   - pause and resume
//   - streaming: clips are decoded PCM in memory
//   - effects
//   - a device when none opens: Open() logs one warning and the caller goes silent
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio_device.h"

struct Mix_Chunk;

namespace tesserae {

class SdlAudio : public AudioDevice {
 public:
  // Null, with one warning logged, when the mixer cannot open a device.
  static std::unique_ptr<SdlAudio> Open();
  ~SdlAudio() override;

  VoiceId Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;

  // The device's sample frames a second, and channels a frame (16-bit samples).
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

  static constexpr int kMaxChannels = 64;

 private:
  SdlAudio(int frequency, uint16_t format, int channels);
  struct Converted;
  Converted* ChunkFor(const std::shared_ptr<AudioClip>& clip);
  int ChannelOf(VoiceId voice) const;
  void PruneClips();

  int frequency_;
  uint16_t format_;
  int channels_;
  std::unordered_map<const AudioClip*, std::unique_ptr<Converted>> clips_;
  // Per mixer channel: the voice on it and the clip it holds alive while it plays.
  std::vector<VoiceId> channelVoice_;
  std::vector<std::shared_ptr<AudioClip>> channelClip_;
  VoiceId nextVoice_ = 1;
};

}  // namespace tesserae
