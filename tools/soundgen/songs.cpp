#include "tools/soundgen/songs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/soundgen/synth.h"

namespace tesserae::soundgen {

namespace {

using Scale = std::array<int, 7>;
constexpr Scale kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr Scale kMinor{0, 2, 3, 5, 7, 8, 10};
constexpr Scale kDorian{0, 2, 3, 5, 7, 9, 10};

// A deterministic generator, so every build writes the same files.
class Dice {
 public:
  explicit Dice(uint32_t seed) : state_(seed ? seed : 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

struct Song {
  const char* name;
  int bpm;
  int root;  // MIDI note of the key's tonic, around middle C
  Scale scale;
  std::vector<int> chords;     // scale degree of each bar's chord, one phrase
  std::vector<char> sections;  // phrases in order: 'A', 'B'; lower case is a varied repeat
  uint32_t seed;
  Wave lead;
  Wave arp;
  const char* bass;   // eight eighth notes a bar: 'r' root, 'f' fifth, 'o' octave, '-' hold, '.' rest
  const char* arpUp;  // chord tones of the sixteenths: '0' root, '1' third, '2' fifth, '3' octave
  const char* kick;   // sixteen steps a bar: 'x' hit
  const char* snare;
  const char* hat;  // 'x' closed, 'o' open
};

// Scale degree (any octave) to a MIDI note.
int NoteOf(const Song& s, int degree) {
  const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  const int step = degree - octave * 7;
  return s.root + 12 * octave + s.scale[static_cast<size_t>(step)];
}

// Eight eighth-note steps: 'x' a new note, '-' the note goes on, '.' silence.
constexpr const char* kRhythms[] = {"x-x-x-x-", "x-xxx-x-", "x--x--x-", "x-x-xx-.",
                                    "xxx-x-x-", "x---x-x-", "x-x.x-xx", "x.xxx-x-"};
constexpr const char* kCadence = "x-x-x---";

struct MelodyNote {
  int step;    // eighth-note step from the phrase's start
  int length;  // in steps
  int degree;
};

// One phrase of melody over the song's chords, walking by steps between chord tones
// on the strong beats. `resolve` ends it on the tonic.
std::vector<MelodyNote> Phrase(const Song& s, uint32_t seed, bool resolve) {
  Dice dice(seed);
  std::vector<MelodyNote> notes;
  int previous = 7 + s.chords[0];
  const int bars = static_cast<int>(s.chords.size());
  for (int bar = 0; bar < bars; ++bar) {
    const char* rhythm = bar == bars - 1 ? kCadence : kRhythms[dice.Below(8)];
    const int chord = s.chords[static_cast<size_t>(bar)];
    for (int i = 0; i < 8; ++i) {
      if (rhythm[i] != 'x') continue;
      int length = 1;
      while (i + length < 8 && rhythm[i + length] == '-') ++length;
      int degree;
      if (i == 0 || i == 4) {
        // The chord tone nearest the last note, or the next one over now and then.
        int best = 0, second = 0, bestDistance = 99, secondDistance = 99;
        for (int octave = 0; octave <= 2; ++octave)
          for (int tone : {0, 2, 4}) {
            const int d = chord + tone + 7 * octave;
            const int distance = std::abs(d - previous);
            if (distance < bestDistance) {
              second = best;
              secondDistance = bestDistance;
              best = d;
              bestDistance = distance;
            } else if (distance < secondDistance) {
              second = d;
              secondDistance = distance;
            }
          }
        degree = (dice.Below(4) == 0 && secondDistance < 99) ? second : best;
      } else {
        constexpr int kSteps[] = {-2, -1, -1, 1, 1, 2};
        degree = previous + kSteps[dice.Below(6)];
      }
      degree = std::clamp(degree, 4, 15);
      notes.push_back({bar * 8 + i, length, degree});
      previous = degree;
    }
  }
  if (resolve && !notes.empty()) notes.back().degree = 7;
  return notes;
}

AudioClip Render(const Song& s) {
  const double beat = 60.0 / s.bpm;
  const double bar = 4 * beat;
  const int phraseBars = static_cast<int>(s.chords.size());
  const int bars = phraseBars * static_cast<int>(s.sections.size());
  Synth synth(kSampleRate, bars * bar, true);

  const auto phraseA = Phrase(s, s.seed, false);
  const auto phraseA2 = Phrase(s, s.seed, true);
  const auto phraseB = Phrase(s, s.seed * 7919u + 17u, false);
  const auto phraseB2 = Phrase(s, s.seed * 7919u + 17u, true);

  const Envelope leadEnv{0.006f, 0.12f, 0.55f, 0.08f};
  const Envelope bassEnv{0.004f, 0.05f, 0.8f, 0.03f};
  const Envelope arpEnv{0.002f, 0.05f, 0.15f, 0.03f};

  for (int p = 0; p < static_cast<int>(s.sections.size()); ++p) {
    const char section = s.sections[static_cast<size_t>(p)];
    const auto& melody = section == 'A' ? phraseA : section == 'a' ? phraseA2 : section == 'B' ? phraseB : phraseB2;
    const double phraseStart = p * phraseBars * bar;
    for (const MelodyNote& n : melody) {
      const double start = phraseStart + n.step * beat / 2;
      synth.Note(s.lead, start, n.length * beat / 2 * 0.9, MidiToHz(NoteOf(s, n.degree)), 0.30f, leadEnv, 0,
                 n.length >= 3 ? 0.15f : 0);
    }
    for (int b = 0; b < phraseBars; ++b) {
      const int chord = s.chords[static_cast<size_t>(b)];
      const double barStart = phraseStart + b * bar;
      const bool lastBar = p == static_cast<int>(s.sections.size()) - 1 && b == phraseBars - 1;
      // Bass, two octaves down.
      for (int i = 0; i < 8; ++i) {
        const char c = s.bass[i];
        if (c == '-' || c == '.') continue;
        int length = 1;
        while (i + length < 8 && s.bass[i + length] == '-') ++length;
        const int degree = chord + (c == 'f' ? 4 : c == 'o' ? 7 : 0) - 14;
        synth.Note(Wave::Triangle, barStart + i * beat / 2, length * beat / 2 * 0.85, MidiToHz(NoteOf(s, degree)),
                   0.38f, bassEnv);
      }
      // Arpeggio on the chord, an octave under the melody.
      for (int i = 0; i < 16; ++i) {
        const int tone = s.arpUp[i % 8] - '0';
        const int degree = chord + (tone == 3 ? 7 : tone * 2);
        synth.Note(s.arp, barStart + i * beat / 4, beat / 4 * 0.6, MidiToHz(NoteOf(s, degree)), 0.10f, arpEnv);
      }
      for (int i = 0; i < 16; ++i) {
        const double t = barStart + i * beat / 4;
        if (s.kick[i] == 'x') synth.Kick(t, 0.55f);
        // A run of snare hits into the loop point.
        if (s.snare[i] == 'x' || (lastBar && i >= 12)) synth.Snare(t, lastBar && i >= 12 ? 0.22f : 0.30f);
        if (s.hat[i] == 'x' || s.hat[i] == 'o') synth.HiHat(t, 0.07f, s.hat[i] == 'o');
      }
    }
  }
  return synth.ToClip(s.name);
}

const Song kSongs[3] = {
    // Bright and steady: C major, 120 beats a minute, I–V–vi–IV. 16 bars, 32 s.
    {"MainMusic1",
     120,
     60,
     kMajor,
     {0, 4, 5, 3},
     {'A', 'A', 'B', 'a'},
     0x5EED0001u,
     Wave::Pulse25,
     Wave::Pulse12,
     "rrfrorfr",
     "01230123",
     "x.......x.......",
     "....x.......x...",
     "x.x.x.x.x.x.x.x."},
    // Calm: A minor, 100 beats a minute, i–VI–III–VII, half-time drums. 12 bars, 28.8 s.
    {"MainMusic2",
     100,
     57,
     kMinor,
     {0, 5, 2, 6},
     {'A', 'B', 'a'},
     0x5EED0002u,
     Wave::Square,
     Wave::Pulse25,
     "r---f---",
     "01210121",
     "x.........x.....",
     "........x.......",
     "x...x...x...x..o"},
    // Quick and light: D dorian, 140 beats a minute, i–IV–i–v. 16 bars, about 27.4 s.
    {"MainMusic3",
     140,
     62,
     kDorian,
     {0, 3, 0, 4},
     {'A', 'B', 'A', 'b'},
     0x5EED0003u,
     Wave::Pulse12,
     Wave::Pulse25,
     "r.ror.fo",
     "02130213",
     "x.....x.x.......",
     "....x.......x...",
     "xxoxxxoxxxoxxxox"},
};

}  // namespace

AudioClip MainMusic(int which) { return Render(kSongs[std::clamp(which, 1, 3) - 1]); }

AudioClip ButtonClick() {
  // A soft, short tick: a falling square blip over a breath of noise.
  Synth synth(kSampleRate, 0.06, false);
  synth.Note(Wave::Square, 0, 0.012, 1500, 0.5f, {0.0005f, 0.02f, 0.0f, 0.01f}, 900);
  synth.Note(Wave::Noise, 0, 0.004, 12000, 0.15f, {0.0005f, 0.006f, 0.0f, 0.004f});
  return synth.ToClip("ButtonDefault", 0.7f);
}

AudioClip WinJingle() {
  // C major rising to the octave, then a held major chord with a little vibrato.
  Synth synth(kSampleRate, 1.4, false);
  const int rising[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) {
    const double t = i * 0.09;
    synth.Note(Wave::Pulse25, t, 0.08, MidiToHz(rising[i]), 0.35f, {0.002f, 0.04f, 0.5f, 0.03f});
    synth.Note(Wave::Triangle, t, 0.08, MidiToHz(rising[i] - 12), 0.30f, {0.002f, 0.04f, 0.6f, 0.03f});
  }
  const Envelope held{0.01f, 0.25f, 0.5f, 0.35f};
  for (int note : {84, 88, 91}) synth.Note(Wave::Pulse25, 0.38, 0.55, MidiToHz(note), 0.22f, held, 0, 0.2f);
  synth.Note(Wave::Triangle, 0.38, 0.55, MidiToHz(60), 0.40f, held);
  for (int i = 0; i < 6; ++i)  // sparkle
    synth.Note(Wave::Pulse12, 0.42 + i * 0.07, 0.03, MidiToHz(96 + (i % 3) * 4), 0.08f, {0.001f, 0.03f, 0.0f, 0.02f});
  return synth.ToClip("Win", 0.85f);
}

std::vector<AudioClip> AllSounds() { return {MainMusic(1), MainMusic(2), MainMusic(3), ButtonClick(), WinJingle()}; }

}  // namespace tesserae::soundgen
