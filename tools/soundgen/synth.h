// A small chiptune synthesiser: band-limited pulse waves, a triangle, a noise
// channel and drum hits, each shaped by an ADSR envelope and mixed into one mono
// buffer. A looping buffer wraps: notes that ring past the end continue at the start,
// so the loop point has no click and no gap.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio_device.h"

namespace tesserae::soundgen {

enum class Wave { Pulse12, Pulse25, Square, Triangle, Noise };

// Seconds, and the sustain level from 0 to 1.
struct Envelope {
  float attack = 0.004f;
  float decay = 0.08f;
  float sustain = 0.6f;
  float release = 0.05f;
};

double MidiToHz(double note);

class Synth {
 public:
  Synth(int sampleRate, double seconds, bool loop);

  int sampleRate() const { return sampleRate_; }
  double seconds() const { return static_cast<double>(buffer_.size()) / sampleRate_; }

  // A note held for `length` seconds, then released. `slideTo` (Hz, 0 for none)
  // glides the pitch over the note; `vibrato` is its depth in semitones.
  void Note(Wave wave, double start, double length, double hz, float volume, Envelope env = {}, double slideTo = 0,
            float vibrato = 0);
  void Kick(double start, float volume);
  void Snare(double start, float volume);
  void HiHat(double start, float volume, bool open = false);

  // Scaled so the loudest sample sits at `peak` of full scale.
  AudioClip ToClip(std::string name, float peak = 0.85f) const;

 private:
  void Add(int64_t index, float value);
  float NextNoise();

  int sampleRate_;
  bool loop_;
  std::vector<float> buffer_;
  uint32_t lfsr_ = 1;
};

}  // namespace tesserae::soundgen
