// The game's sounds, composed here as data and rules: three background loops in
// different keys and tempos, a button click and a win jingle.
#pragma once
#include <vector>

#include "engine/audio_device.h"

namespace tesserae::soundgen {

constexpr int kSampleRate = 22050;
// The files' libvorbis quality: about 48 kbit/s here, where the pulse waves' edges
// still sound clean.
constexpr float kQuality = 0.3f;

// which: 1, 2 or 3.
AudioClip MainMusic(int which);
AudioClip ButtonClick();
AudioClip WinJingle();
// Every sound above, in the order the game names them.
std::vector<AudioClip> AllSounds();

}  // namespace tesserae::soundgen
