// The built sounds as the SDL backend has them: decoded by SDL_mixer through
// Assets::LoadSound, the game's own path, and played by SdlAudio on SDL's "disk"
// driver, which writes what it plays to a file as fast as it can mix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "engine/assets.h"
#include "engine/log.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_sound_decoder.h"
#include "support/headless_world.h"
#include "tools/soundgen/songs.h"

#ifndef TESSERAE_BUILT_SOUNDS
#error "TESSERAE_BUILT_SOUNDS names the build's sounds folder"
#endif

namespace tesserae {
namespace {

double Rms(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, samples.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// The file's 16-bit samples.
std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<int16_t> out(static_cast<size_t>(in.tellg()) / 2);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * 2));
  return out;
}

size_t FirstSound(const std::vector<int16_t>& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == 0) ++i;
  return i;
}

TEST(SdlSoundsTest, EveryBuiltSoundDecodesAsLongAndAsLoudAsItsOriginalAndPlaysToItsEnd) {
  Log::SetEcho(false);
  const std::string dir = testing::MakeTempDir("tesserae-sdl-sounds");
  Assets::SetRoot(std::filesystem::path(TESSERAE_BUILT_SOUNDS).parent_path().string());
  // Decoded as the game decodes them where it has no device: the mixer opened on its own.
  std::vector<std::shared_ptr<AudioClip>> clips;
  const std::vector<AudioClip> originals = soundgen::AllSounds();
  {
    std::unique_ptr<SdlSoundDecoder> decoder = SdlSoundDecoder::Open();
    ASSERT_NE(decoder, nullptr);
    decoder->Install();
    for (const AudioClip& original : originals) {
      SCOPED_TRACE(original.name);
      std::shared_ptr<AudioClip> clip = Assets::LoadSound(original.name);
      ASSERT_NE(clip, nullptr) << (Log::Lines().empty() ? "" : Log::Lines().back());
      EXPECT_NEAR(clip->length(), original.length(), 0.005);
      // Lossy, but as loud at the start, in the middle and at the end.
      for (double part : {0.0, 0.45, 0.9}) {
        const auto at = [&](const std::vector<int16_t>& s) { return static_cast<size_t>(part * double(s.size())); };
        const size_t n0 = original.samples.size() / 10, n1 = clip->samples.size() / 10;
        const double want = Rms(original.samples, at(original.samples), at(original.samples) + n0);
        EXPECT_NEAR(Rms(clip->samples, at(clip->samples), at(clip->samples) + n1), want, 0.15 * want + 100)
            << "at " << part;
      }
      clips.push_back(clip);
    }
  }
  Assets::SetRoot({});

  // Played alone at full volume, a clip reaches the device sample for sample (within one), both
  // channels, from its first sound to its last.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip->name);
    const std::string played = dir + "/" + clip->name + ".raw";
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    {
      std::unique_ptr<SdlAudio> audio = SdlAudio::Open();
      ASSERT_NE(audio, nullptr) << "SDL's disk audio driver did not open";
      ASSERT_EQ(audio->frequency(), clip->sampleRate);
      ASSERT_EQ(audio->channels(), 2);
      const VoiceId voice = audio->Play(clip, 1, false);
      ASSERT_TRUE(audio->IsPlaying(voice));
      while (audio->IsPlaying(voice)) std::this_thread::yield();
    }
    const std::vector<int16_t> out = ReadSamples(played);
    const std::vector<int16_t>& in = clip->samples;
    size_t last = in.size();
    while (last > 0 && in[last - 1] == 0) --last;
    const size_t first = FirstSound(in), start = FirstSound(out);
    ASSERT_LT(first, last);
    ASSERT_GE(out.size(), start + 2 * (last - first)) << "the output ends early";
    // SDL's channel conversion goes through floats: a sample may be one off.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    size_t same = 0;
    while (first + same < last && near(out[start + 2 * same], in[first + same]) &&
           near(out[start + 2 * same + 1], in[first + same]))
      ++same;
    EXPECT_EQ(same, last - first) << "played " << same << " of " << last - first << " samples; then "
                                  << (first + same < last ? in[first + same] : 0) << " as "
                                  << (start + 2 * same + 1 < out.size() ? out[start + 2 * same] : 0) << ", "
                                  << (start + 2 * same + 1 < out.size() ? out[start + 2 * same + 1] : 0);
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tesserae
