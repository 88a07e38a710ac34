// The music and sound players with their audio sources and clips: the built sounds
// ("MainMusic1".."MainMusic3", "ButtonDefault", "Win") from the assets, the effects at
// once and each track when it first plays; a short sine tone stands in for any that
// cannot be loaded (the tests have no assets).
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
