// The music and sound players with their audio sources and clips. The clips are
// short sine tones made in code ("MainMusic1".."MainMusic3", "ButtonDefault", "Win")
// until the real tracks are in.
#pragma once

namespace tesserae {

class GameObject;
class Music;
class Sound;
class World;

struct AudioObjects {
  GameObject* root = nullptr;  // "Audio"
  Music* music = nullptr;
  Sound* sound = nullptr;
};

// Under `parent`, or a new root when it is null.
AudioObjects BuildAudio(World& world, GameObject* parent = nullptr);

}  // namespace tesserae
