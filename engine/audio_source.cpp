/*
 * Starts and tracks voices, one main and a list of one-shots, with the same records whether a
 * device plays them or game time alone measures them. SyncVolume runs on each Update and before
 * each new voice: it drops the finished voices, then sends the device only the volumes that
 * changed.
 */
#include "engine/audio_source.h"

#include <algorithm>
#include <atomic>

#include "engine/log.h"
#include "engine/math.h"
#include "engine/world.h"

namespace tesserae {

namespace {
// Shared by all sources; the atomic exchange lets just one caller see false, so the warning
// appears once.
std::atomic<bool> warnedNoDevice{false};
}  // namespace

AudioDevice* AudioSource::Device() const {
  AudioDevice* d = gameObject() ? world().services.audio : nullptr;
  if (!d && !warnedNoDevice.exchange(true)) Log::Warning("no audio device: sounds are silent");
  return d;
}

float AudioSource::EffectiveVolume() const { return mute ? 0.0f : Clamp01(volume); }

AudioSource::Voice AudioSource::StartVoice(const std::shared_ptr<AudioClip>& c, float volumeScale, bool looping) {
  Voice v;
  // Kept in the voice, so later stop and volume calls go to the device that started it, along with
  // the id it gave.
  v.device = Device();
  v.start = world().time.time;
  v.length = c->length();
  v.loop = looping;
  v.volumeScale = volumeScale;
  v.appliedVolume = EffectiveVolume() * volumeScale;
  if (v.device) v.id = v.device->Play(c, v.appliedVolume, looping);
  return v;
}

// With a device, an id of 0 counts as finished and the next Prune drops it. Without one, a 2 s
// clip started at time 10 is alive until time 12, and a looping one until it is stopped.
bool AudioSource::Alive(const Voice& v) const {
  if (v.device) return v.id != 0 && v.device->IsPlaying(v.id);
  return v.loop || world().time.time - v.start < v.length;
}

void AudioSource::StopVoice(Voice& v) {
  if (v.device && v.id != 0) v.device->Stop(v.id);
  v = {};
}

void AudioSource::Prune() {
  if (hasMain_ && !Alive(main_)) {
    main_ = {};
    hasMain_ = false;
  }
  std::erase_if(oneShots_, [this](const Voice& v) { return !Alive(v); });
}

void AudioSource::SyncVolume() {
  Prune();
  float base = EffectiveVolume();
  auto sync = [base](Voice& v) {
    // The source volume is clamped before the scale is applied: volume 0.5 with scale 0.5 gives
    // 0.25, and a scale above 1 can take a voice past 1.
    float want = base * v.volumeScale;
    if (v.appliedVolume == want) return;
    v.appliedVolume = want;
    if (v.device && v.id != 0) v.device->SetVolume(v.id, want);
  };
  if (hasMain_) sync(main_);
  for (Voice& v : oneShots_) sync(v);
}

void AudioSource::Play() {
  if (!clip || !gameObject()) return;
  // Prunes first, so the stop below reaches only a main voice that is still alive.
  SyncVolume();
  if (hasMain_) StopVoice(main_);
  main_ = StartVoice(clip, 1, loop);
  hasMain_ = true;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot) {
    Log::Warning("PlayOneShot on '" + (gameObject() ? gameObject()->name : std::string("?")) + "' without a clip");
    return;
  }
  if (!gameObject()) return;
  SyncVolume();
  oneShots_.push_back(StartVoice(oneShot, std::max(0.0f, volumeScale), false));
}

void AudioSource::Stop() {
  if (hasMain_) StopVoice(main_);
  hasMain_ = false;
  for (Voice& v : oneShots_) StopVoice(v);
  oneShots_.clear();
}

bool AudioSource::isPlaying() const {
  if (hasMain_ && Alive(main_)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [this](const Voice& v) { return Alive(v); });
}

void AudioSource::Start() {
  // From here on OnEnable may play; the first enable leaves that to this method, so the clip
  // doesn't start twice.
  started_ = true;
  if (playOnAwake) Play();
}

void AudioSource::OnEnable() {
  // The first enable comes before the builder has set the clip; Start plays then.
  if (started_ && playOnAwake) Play();
}

}  // namespace tesserae
