// A sound emitter on an object: one clip played (once or looped) with Play, and any
// number of fire-and-forget one-shots on top, all at the source's volume.
//
// Implements: play, stop (the clip and the one-shots), one-shots with a volume scale,
// loop, volume and mute (a muted source keeps playing at volume 0, so unmuting
// resumes where the sound is), play on enable, stop on disable. Volume and mute
// changes reach playing voices the same frame. Without an audio device it warns
// once per process and keeps the bookkeeping itself: a clip plays for its length in
// game time.
// Lacks: pitch, pause/resume, seeking, 3D position, priority.
#pragma once
#include <memory>
#include <vector>

#include "engine/audio_device.h"
#include "engine/component.h"

namespace tesserae {

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1;  // 0..1, read clamped
  bool loop = false;
  bool mute = false;
  // Plays `clip` each time the source becomes enabled (from its first frame on).
  bool playOnAwake = false;

  // Starts `clip` from the beginning, replacing the clip already playing. No clip:
  // nothing happens.
  void Play();
  void Stop();
  // Plays `oneShot` once at volume × volumeScale, leaving the main clip alone.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
  // The clip or any one-shot still sounds (muted ones count).
  bool isPlaying() const;
  // The volume voices get now: 0 when muted.
  float EffectiveVolume() const;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }
  void Update() override { SyncVolume(); }

 private:
  struct Voice {
    AudioDevice* device = nullptr;  // null: tracked here in game time
    VoiceId id = 0;
    double start = 0;
    float length = 0;
    bool loop = false;
    float volumeScale = 1;
    float appliedVolume = -1;
  };
  AudioDevice* Device() const;
  Voice StartVoice(const std::shared_ptr<AudioClip>& c, float volumeScale, bool looping);
  bool Alive(const Voice& v) const;
  void StopVoice(Voice& v);
  void SyncVolume();
  void Prune();

  Voice main_;
  bool hasMain_ = false;
  std::vector<Voice> oneShots_;
  bool started_ = false;
};

}  // namespace tesserae
