/*
 * Keeps one audio source on the wanted track. Play starts the PlayNewMusic coroutine, which fades
 * out, stops the source, sets currentType and finds or loads the clip. If the clip is null, the
 * source stays silent until TrackArrived loads it. The stored setting is read just before playback
 * starts, so a track can be selected while music is off.
 */
#include "audio/music.h"

#include <string>

#include "engine/audio_source.h"
#include "engine/log.h"
#include "services/cutils.h"

namespace tesserae {

namespace {
constexpr const char* kMusicEnabledKey = "music_enabled";
constexpr float kFadeStep = 0.2f;
constexpr double kFadeInterval = 0.1;
constexpr float kSilentVolume = 0.1f;
}  // namespace

Music* Music::instance = nullptr;

Music::Music() { instance = this; }

Music::~Music() {
  if (instance == this) instance = nullptr;
}

bool Music::IsEnabled() { return CUtils::GetBool(kMusicEnabledKey, true); }

void Music::SetEnabled(bool enabled, bool updateMusic) {
  CUtils::SetBool(kMusicEnabledKey, enabled);
  if (updateMusic) UpdateSetting();
}

void Music::UpdateSetting() {
  if (!audioSource) return;
  if (IsEnabled())
    Play(currentType);
  else
    audioSource->Stop();
}

void Music::Play(Type type) {
  if (type == Type::None) return;
  if (!audioSource) {
    Log::Warning("music has no audio source");
    return;
  }
  if (type != currentType || !audioSource->isPlaying()) StartCoroutine(PlayNewMusic(type));
}

void Music::Stop() {
  if (audioSource) audioSource->Stop();
}

void Music::TrackArrived(Type type) {
  const size_t i = static_cast<size_t>(type);
  // A clip already on the source means the track was ready, so a repeated arrival does not restart
  // it.
  if (type == Type::None || !audioSource || type != currentType || audioSource->clip || !loadClip) return;
  if (i >= musicClips.size()) musicClips.resize(i + 1);
  musicClips[i] = loadClip(type);
  audioSource->clip = musicClips[i];
  if (audioSource->clip && IsEnabled()) audioSource->Play();
}

Routine Music::PlayNewMusic(Type type) {
  // A second request does not cancel a running fade: both run, and the last one to
  // finish leaves its clip.
  while (audioSource && audioSource->volume >= kSilentVolume) {
    // From volume 1 this takes five steps, about half a second: 0.8, 0.6, 0.4, 0.2, then roughly
    // 0, below kSilentVolume.
    audioSource->volume -= kFadeStep;
    co_await WaitForSeconds{kFadeInterval};
  }
  if (!audioSource) co_return;
  audioSource->Stop();
  // Set even when no clip is found, since TrackArrived starts only the track that matches
  // currentType.
  currentType = type;
  size_t i = static_cast<size_t>(type);
  if (i >= musicClips.size()) musicClips.resize(i + 1);
  if (!musicClips[i] && loadClip) musicClips[i] = loadClip(type);
  audioSource->clip = musicClips[i];
  if (!audioSource->clip) Log::Warning("no music clip for track " + std::to_string(i));
  // Full volume before the start, so the track's first sound is not faded.
  audioSource->volume = 1;
  if (IsEnabled()) audioSource->Play();
}

}  // namespace tesserae
