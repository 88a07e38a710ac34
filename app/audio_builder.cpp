#include "app/audio_builder.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "audio/music.h"
#include "audio/sound.h"
#include "engine/audio_device.h"
#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace tesserae {

namespace {

constexpr int kSampleRate = 22050;

// A sine tone with a short fade at both ends, so it neither clicks nor pops.
std::shared_ptr<AudioClip> Tone(const std::string& name, float frequency, float seconds, float amplitude = 0.3f) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = kSampleRate;
  const int n = static_cast<int>(seconds * kSampleRate);
  const int edge = std::min(n / 2, kSampleRate / 100);  // 10 ms
  clip->samples.resize(n);
  for (int i = 0; i < n; ++i) {
    float envelope = 1;
    if (edge > 0) envelope = std::min({1.0f, static_cast<float>(i) / edge, static_cast<float>(n - 1 - i) / edge});
    float s = std::sin(2 * std::numbers::pi_v<float> * frequency * static_cast<float>(i) / kSampleRate);
    clip->samples[i] = static_cast<int16_t>(s * envelope * amplitude * 32767);
  }
  return clip;
}

}  // namespace

AudioObjects BuildAudio(World& w, GameObject* parent) {
  AudioObjects out;
  out.root = w.CreateObject("Audio", parent);

  GameObject* musicObject = w.CreateObject("Music", out.root);
  auto* musicSource = musicObject->AddComponent<AudioSource>();
  musicSource->loop = true;
  out.music = musicObject->AddComponent<Music>();
  out.music->audioSource = musicSource;
  out.music->musicClips = {nullptr, Tone("MainMusic1", 262, 2), Tone("MainMusic2", 330, 2), Tone("MainMusic3", 392, 2)};

  GameObject* soundObject = w.CreateObject("Sound", out.root);
  auto* effects = soundObject->AddComponent<AudioSource>();
  auto* looping = soundObject->AddComponent<AudioSource>();
  looping->loop = true;
  out.sound = soundObject->AddComponent<Sound>();
  out.sound->audioSource = effects;
  out.sound->loopAudioSource = looping;
  out.sound->buttonClips = {Tone("ButtonDefault", 880, 0.08f)};
  out.sound->otherClips = {Tone("Win", 523, 0.6f), Tone("Fill", 660, 0.12f)};
  return out;
}

}  // namespace tesserae
