// Short sound effects: the button click, the win sound and the fill tool's pour. The "sound_enabled"
// setting mutes both effect sources; a one-shot on a muted source is silent.
#pragma once
#include <memory>
#include <vector>

#include "engine/component.h"

namespace tesserae {

class AudioSource;
struct AudioClip;

class Sound : public Component {
 public:
  enum class Button { Default = 0 };
  enum class Others { Win = 0, Fill = 1 };

  AudioSource* audioSource = nullptr;                   // one-shot effects
  AudioSource* loopAudioSource = nullptr;               // longer or looping sounds; muted with the effects
  std::vector<std::shared_ptr<AudioClip>> buttonClips;  // by Button
  std::vector<std::shared_ptr<AudioClip>> otherClips;   // by Others

  static Sound* instance;

  Sound();
  ~Sound() override;

  static bool IsEnabled();
  static bool IsMuted() { return !IsEnabled(); }
  void SetEnabled(bool enabled);
  void UpdateSetting();

  void PlayButton(Button type);
  // The default click through the instance; nothing when there is none.
  static void PlayButton();
  // Sets the effect volume (it stays for later effects), then plays the clip.
  void Play(Others type, float volume);
  void Play(const std::shared_ptr<AudioClip>& clip);
  // Starts `source` when sound is enabled.
  void Play(AudioSource* source);
  void StopLooping();

 protected:
  void Start() override { UpdateSetting(); }
};

}  // namespace tesserae
