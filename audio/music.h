// Background music: one track at a time. A change of track fades the old one out
// first (-0.2 every 0.1 s); the new one starts at full volume. The "music_enabled"
// setting stops or restarts the track. A track missing from musicClips is loaded by
// loadClip when it is first played, so none is decoded before the first screen shows;
// where its file has not arrived yet (the browser fetches the tracks after the home
// screen), loadClip gives null and TrackArrived starts it later.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"

namespace tesserae {

class AudioSource;
struct AudioClip;

class Music : public Component {
 public:
  enum class Type { None = 0, MainMusic1 = 1, MainMusic2 = 2, MainMusic3 = 3 };

  AudioSource* audioSource = nullptr;
  static Music* instance;
  std::vector<std::shared_ptr<AudioClip>> musicClips;  // by Type; entry 0 never plays
  std::function<std::shared_ptr<AudioClip>(Type)> loadClip;
  Type currentType = Type::None;

  Music();
  ~Music() override;

  static bool IsEnabled();
  static bool IsMuted() { return !IsEnabled(); }
  void SetEnabled(bool enabled, bool updateMusic);
  void UpdateSetting();
  void Play(Type type);
  void Play() { Play(currentType); }
  void Stop();
  // The file of `type` is there now: the track starts if it is the one that should play.
  void TrackArrived(Type type);
  // The fade-and-switch routine; runs over several frames on this object.
  Routine PlayNewMusic(Type type);
};

}  // namespace tesserae
