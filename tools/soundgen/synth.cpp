/*
 * Mixes synthesised notes into one float buffer and turns the result into 16-bit audio. Note
 * builds each tone sample by sample, shapes it with Level and mixes it in through Add; the drum
 * methods are fixed recipes of Note calls. Because Add sums, notes may overlap and be written in
 * any time order, but noise notes share one shift register, so reordering them changes the exact
 * samples.
 */
#include "tools/soundgen/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tesserae::soundgen {

namespace {
// The correction that takes the aliasing out of a jump in a naive waveform: a
// two-sample polynomial step around the discontinuity.
double PolyBlep(double t, double dt) {
  // Just after the jump: at t = 0 this gives -1, pulling a fresh +1 to the midpoint 0, and it
  // fades out within one sample.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

float Level(const Envelope& e, double t, double length) {
  auto held = [&](double u) -> double {
    if (u < e.attack) return e.attack > 0 ? u / e.attack : 1;
    u -= e.attack;
    if (u < e.decay) return 1 - (1 - e.sustain) * (e.decay > 0 ? u / e.decay : 1);
    return e.sustain;
  };
  if (t < length) return static_cast<float>(held(t));
  const double since = t - length;
  if (e.release <= 0 || since >= e.release) return 0;
  // The fade starts from the level reached at `length`, not from sustain. A kick is let go at 0.02
  // s, still in its decay at 0.81, and falls from there to 0.
  return static_cast<float>(held(length) * (1 - since / e.release));
}
}  // namespace

double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

Synth::Synth(int sampleRate, double seconds, bool loop)
    : sampleRate_(sampleRate), loop_(loop), buffer_(static_cast<size_t>(std::llround(seconds * sampleRate)), 0.0f) {}

void Synth::Add(int64_t index, float value) {
  const auto n = static_cast<int64_t>(buffer_.size());
  if (n == 0) return;
  // The second modulo handles negative indexes: with n = 100, -1 wraps to 99.
  if (loop_)
    index = ((index % n) + n) % n;
  else if (index < 0 || index >= n)
    return;
  buffer_[static_cast<size_t>(index)] += value;
}

float Synth::NextNoise() {
  // The 15-bit shift register of classic sound chips.
  const uint32_t bit = (lfsr_ ^ (lfsr_ >> 1)) & 1;
  // Starting from 1, the feedback bit keeps the register from reaching zero, where it would stick.
  lfsr_ = (lfsr_ >> 1) | (bit << 14);
  return (lfsr_ & 1) ? 1.0f : -1.0f;
}

void Synth::Note(Wave wave, double start, double length, double hz, float volume, Envelope env, double slideTo,
                 float vibrato) {
  const double total = length + env.release;
  const auto first = static_cast<int64_t>(std::llround(start * sampleRate_));
  const auto count = static_cast<int64_t>(std::llround(total * sampleRate_));
  const double duty = wave == Wave::Pulse12 ? 0.125 : wave == Wave::Pulse25 ? 0.25 : 0.5;
  double phase = 0;
  float noise = 0;
  int noiseHold = 0;
  for (int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / sampleRate_;
    // The glide is even in pitch, not in hertz: from 160 to 45 it passes about 85 halfway. It ends
    // at `length`, and the release stays on `slideTo`.
    double f = slideTo > 0 ? hz * std::pow(slideTo / hz, std::min(1.0, t / std::max(length, 1e-3))) : hz;
    if (vibrato > 0 && t > 0.08) f *= std::pow(2.0, vibrato * std::sin(2 * std::numbers::pi * 5.5 * t) / 12);
    const double dt = f / sampleRate_;
    double v = 0;
    switch (wave) {
      case Wave::Pulse12:
      case Wave::Pulse25:
      case Wave::Square:
        // The falling edge sits at phase `duty`, so the phase is shifted to put it at 0 and the
        // correction is subtracted.
        v = (phase < duty ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(std::fmod(phase + 1 - duty, 1.0), dt);
        v -= 2 * duty - 1;  // no offset for narrow pulses
        break;
      case Wave::Triangle:
        v = 4 * std::fabs(phase - 0.5) - 1;
        break;
      case Wave::Noise:
        // The register is clocked at the note's frequency: higher notes hiss brighter.
        if (--noiseHold <= 0) {
          noise = NextNoise();
          // Whole samples only: at a rate of 22050, 9000 Hz holds each value for 2 samples.
          noiseHold = std::max(1, static_cast<int>(sampleRate_ / std::max(f, 1.0)));
        }
        v = noise;
        break;
    }
    // Accumulating the phase keeps the wave continuous while f changes.
    phase += dt;
    phase -= std::floor(phase);
    Add(first + i, static_cast<float>(v) * volume * Level(env, t, length));
  }
}

void Synth::Kick(double start, float volume) {
  Note(Wave::Triangle, start, 0.02, 160, volume, {0.001f, 0.1f, 0.0f, 0.02f}, 45);
}

void Synth::Snare(double start, float volume) {
  Note(Wave::Noise, start, 0.03, 9000, volume * 0.7f, {0.001f, 0.12f, 0.0f, 0.03f});
  Note(Wave::Triangle, start, 0.02, 220, volume * 0.6f, {0.001f, 0.06f, 0.0f, 0.02f}, 130);
}

void Synth::HiHat(double start, float volume, bool open) {
  Note(Wave::Noise, start, 0.01, 18000, volume, {0.001f, open ? 0.12f : 0.03f, 0.0f, 0.01f});
}

AudioClip Synth::ToClip(std::string name, float peak) const {
  float loudest = 0;
  for (float s : buffer_) loudest = std::max(loudest, std::fabs(s));
  // A silent buffer gets gain 0, which avoids dividing by zero.
  const float gain = loudest > 0 ? peak / loudest : 0;
  AudioClip clip;
  clip.name = std::move(name);
  clip.sampleRate = sampleRate_;
  clip.samples.resize(buffer_.size());
  for (size_t i = 0; i < buffer_.size(); ++i)
    clip.samples[i] = static_cast<int16_t>(std::lround(std::clamp(buffer_[i] * gain, -1.0f, 1.0f) * 32767));
  return clip;
}

}  // namespace tesserae::soundgen
