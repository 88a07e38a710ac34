// The game's sounds, composed here as data and rules: three background loops in
// different keys and tempos, a button click and a win jingle.
#pragma once
#include "engine/audio_device.h"

namespace tesserae::soundgen {

constexpr int kSampleRate = 22050;

// which: 1, 2 or 3.
AudioClip MainMusic(int which);
AudioClip ButtonClick();
AudioClip WinJingle();

}  // namespace tesserae::soundgen
