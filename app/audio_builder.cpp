#include "app/audio_builder.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "audio/music.h"
#include "audio/sound.h"
#include "engine/assets.h"
#include "engine/audio_device.h"
#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "engine/log.h"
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

// The built sound `name`, else a tone standing in for it; `loaded` counts the built ones.
std::shared_ptr<AudioClip> SoundOrTone(bool haveSounds, const std::string& name, float frequency, float seconds,
                                       int& loaded) {
  if (haveSounds)
    if (auto c = Assets::LoadSound(name)) {
      ++loaded;
      return c;
    }
  return Tone(name, frequency, seconds);
}

}  // namespace

AudioObjects BuildAudio(World& w, GameObject* parent) {
  // The built sounds from the assets; without their folder (the tests) a plain tone
  // stands in for each, so the game is never silent.
  const std::string folder = Assets::SoundsFolder();
  std::error_code ec;
  const bool haveSounds = !folder.empty() && std::filesystem::is_directory(folder, ec);
  int loaded = 0;
  auto clip = [&](const std::string& name, float frequency, float seconds) {
    return SoundOrTone(haveSounds, name, frequency, seconds, loaded);
  };

  AudioObjects out;
  out.root = w.CreateObject("Audio", parent);

  GameObject* musicObject = w.CreateObject("Music", out.root);
  auto* musicSource = musicObject->AddComponent<AudioSource>();
  musicSource->loop = true;
  out.music = musicObject->AddComponent<Music>();
  out.music->audioSource = musicSource;
  // The tracks are most of the sounds' bytes and decoding time: each is loaded when
  // it first plays, after the first screen is up.
  out.music->musicClips.assign(4, nullptr);
  out.music->loadClip = [haveSounds](Music::Type type) {
    static constexpr float kTones[] = {0, 262, 330, 392};
    const int i = static_cast<int>(type);
    const std::string name = "MainMusic" + std::to_string(i);
    if (haveSounds && !Assets::HasSound(name)) {
      Log::Info("Music: " + name + " is not here yet");
      return std::shared_ptr<AudioClip>();
    }
    int built = 0;
    auto c = SoundOrTone(haveSounds, name, kTones[i], 2, built);
    if (built) Log::Info("Music: " + name + " loaded");
    return c;
  };

  GameObject* soundObject = w.CreateObject("Sound", out.root);
  auto* effects = soundObject->AddComponent<AudioSource>();
  auto* looping = soundObject->AddComponent<AudioSource>();
  looping->loop = true;
  out.sound = soundObject->AddComponent<Sound>();
  out.sound->audioSource = effects;
  out.sound->loopAudioSource = looping;
  out.sound->buttonClips = {clip("ButtonDefault", 880, 0.08f)};
  // The fill sound has no built file yet: a tone.
  out.sound->otherClips = {clip("Win", 523, 0.6f), Tone("Fill", 660, 0.12f)};
  if (haveSounds)
    Log::Info("Sounds: " + std::to_string(loaded) + " of 2 loaded from " + folder + "; the music when it plays");
  return out;
}

}  // namespace tesserae
