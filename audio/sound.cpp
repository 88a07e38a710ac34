/*
 * Turns a request for an effect into a one-shot on a shared source, with the enum value as the
 * index into a clip list. The enabled flag is kept through CUtils, so SetEnabled stores it first
 * and UpdateSetting then reads it back into both sources' mute. Static callers reach the object
 * through instance, which the constructor sets.
 */
#include "audio/sound.h"

#include <string>

#include "engine/audio_source.h"
#include "engine/log.h"
#include "services/cutils.h"

namespace tesserae {

namespace {
constexpr const char* kSoundEnabledKey = "sound_enabled";

// Element `i` of `clips`, or null (logged) when the scene left it out.
std::shared_ptr<AudioClip> ClipAt(const std::vector<std::shared_ptr<AudioClip>>& clips, int i, const char* what) {
  if (i < 0 || static_cast<size_t>(i) >= clips.size() || !clips[i]) {
    Log::Warning(std::string("no ") + what + " clip " + std::to_string(i));
    return nullptr;
  }
  return clips[i];
}
}  // namespace

Sound* Sound::instance = nullptr;

Sound::Sound() { instance = this; }

Sound::~Sound() {
  // A newer Sound may have taken over the pointer by now; it must stay registered.
  if (instance == this) instance = nullptr;
}

bool Sound::IsEnabled() { return CUtils::GetBool(kSoundEnabledKey, true); }

void Sound::SetEnabled(bool enabled) {
  CUtils::SetBool(kSoundEnabledKey, enabled);
  UpdateSetting();
}

void Sound::UpdateSetting() {
  bool muted = IsMuted();
  if (audioSource) audioSource->mute = muted;
  if (loopAudioSource) loopAudioSource->mute = muted;
}

void Sound::PlayButton(Button type) {
  if (!audioSource) return;
  if (auto clip = ClipAt(buttonClips, static_cast<int>(type), "button")) audioSource->PlayOneShot(clip);
}

void Sound::PlayButton() {
  if (instance) instance->PlayButton(Button::Default);
}

void Sound::Play(Others type, float volume) {
  if (!audioSource) return;
  // Set before the lookup, so the volume changes even when the clip is missing.
  audioSource->volume = volume;
  if (auto clip = ClipAt(otherClips, static_cast<int>(type), "effect")) audioSource->PlayOneShot(clip);
}

void Sound::Play(const std::shared_ptr<AudioClip>& clip) {
  if (audioSource && clip) audioSource->PlayOneShot(clip);
}

// UpdateSetting mutes only the two member sources, so for any other the setting is tested here,
// once, at the start.
void Sound::Play(AudioSource* source) {
  if (source && IsEnabled()) source->Play();
}

void Sound::StopLooping() {
  if (loopAudioSource) loopAudioSource->Stop();
}

}  // namespace tesserae
