/*
 * Checks how an AudioSource turns clips, one-shots, mute, looping and enabling into voices on an
 * AudioDevice, and how it keeps time when the world has none. The fake device files voices under
 * ids counted from 1, so a test reads back clip, volume, loop and playing state by start order.
 * The fixture puts the device into the world's services before it adds the source, and World::Step
 * carries later changes of volume or mute to voices already started.
 */
#include "engine/audio_source.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"
#include "tests/support/frame_step.h"

namespace tesserae {
namespace {

using testing::kDt;

// Keeps every voice it was asked for; a voice plays until stopped or `Finish`ed.
class FakeAudioDevice : public AudioDevice {
 public:
  struct Voice {
    std::string clip;
    float volume;
    bool loop;
    bool playing = true;
  };
  std::map<VoiceId, Voice> voices;
  VoiceId next = 1;

  // Ids follow call order and are not reused, so voices[2] is the second sound started. The
  // three-value initialiser leaves `playing` at its default, true.
  VoiceId Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override {
    voices[next] = {clip->name, volume, loop};
    return next++;
  }
  // `at` throws for an id that was not handed out, so a source that stops a stray voice fails the
  // test.
  void Stop(VoiceId v) override { voices.at(v).playing = false; }
  void SetVolume(VoiceId v, float volume) override { voices.at(v).volume = volume; }
  bool IsPlaying(VoiceId v) const override { return voices.at(v).playing; }
  void Finish(VoiceId v) { voices.at(v).playing = false; }
  int playingCount() const {
    int n = 0;
    for (auto& [id, v] : voices) n += v.playing;
    return n;
  }
};

std::shared_ptr<AudioClip> Clip(std::string name, float seconds) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->sampleRate = 1000;
  // At 1000 samples a second, 0.1 s becomes 100 samples.
  c->samples.resize(static_cast<size_t>(seconds * 1000));
  return c;
}

class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() {
    Log::SetEcho(false);
    w.services.audio = &device;
    object = w.CreateObject("Sound");
    source = object->AddComponent<AudioSource>();
  }
  ~AudioSourceTest() override { Log::SetEcho(true); }
  // Declared before the world and so destroyed after it: the services' pointer to the device stays
  // valid while the world tears down its components.
  FakeAudioDevice device;
  World w;
  GameObject* object;
  AudioSource* source;
};

TEST_F(AudioSourceTest, OneShotsPlayAtTheScaledVolumeBesideTheMainClip) {
  source->clip = Clip("track", 10);
  source->volume = 0.8f;
  source->Play();
  source->PlayOneShot(Clip("click", 0.1f), 0.5f);
  // The map's operator[] would insert a blank voice for a missing id, so the count is settled
  // before voices are read.
  ASSERT_EQ(device.voices.size(), 2u);
  EXPECT_EQ(device.voices[1].clip, "track");
  EXPECT_FLOAT_EQ(device.voices[1].volume, 0.8f);
  EXPECT_EQ(device.voices[2].clip, "click");
  EXPECT_FLOAT_EQ(device.voices[2].volume, 0.4f);
  EXPECT_FALSE(device.voices[2].loop);

  device.Finish(1);
  EXPECT_TRUE(source->isPlaying());  // the one-shot still sounds
  device.Finish(2);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsTheClipAndStopSilencesEverything) {
  source->clip = Clip("music", 30);
  source->loop = true;
  source->Play();
  source->Play();
  EXPECT_EQ(device.voices.size(), 2u);
  EXPECT_FALSE(device.voices[1].playing);  // replaced, not layered
  EXPECT_TRUE(device.voices[2].loop);
  source->PlayOneShot(Clip("win", 2));
  EXPECT_EQ(device.playingCount(), 2);
  source->Stop();
  EXPECT_EQ(device.playingCount(), 0);
  EXPECT_FALSE(source->isPlaying());

  source->clip = nullptr;
  source->Play();  // no clip: nothing to start
  // Two voices came from Play and one from the one-shot; the Play without a clip added none.
  EXPECT_EQ(device.voices.size(), 3u);
}

TEST_F(AudioSourceTest, MuteSilencesPlayingAndNewVoicesWithoutStoppingThem) {
  source->clip = Clip("music", 30);
  source->Play();
  w.Step(kDt);
  source->mute = true;
  w.Step(kDt);
  EXPECT_EQ(device.voices[1].volume, 0);
  EXPECT_TRUE(source->isPlaying());
  source->PlayOneShot(Clip("click", 0.1f));
  // A new voice starts at volume 0 at once, while the one already playing needed a step to take up
  // the mute.
  EXPECT_EQ(device.voices[2].volume, 0);
  source->mute = false;
  source->volume = 0.6f;
  w.Step(kDt);
  EXPECT_FLOAT_EQ(device.voices[1].volume, 0.6f);
  EXPECT_FLOAT_EQ(device.voices[2].volume, 0.6f);
}

TEST_F(AudioSourceTest, DisablingStopsAndPlayOnAwakePlaysOnEachEnable) {
  source->clip = Clip("music", 30);
  source->playOnAwake = true;
  EXPECT_TRUE(device.voices.empty());  // set up after the first enable
  w.Step(kDt);
  EXPECT_EQ(device.playingCount(), 1);
  object->SetActive(false);
  EXPECT_EQ(device.playingCount(), 0);
  object->SetActive(true);
  EXPECT_EQ(device.playingCount(), 1);
  // Enabling again starts a second voice; the first stays stopped.
  EXPECT_EQ(device.voices.size(), 2u);
}

TEST(AudioSourceWithoutDevice, KeepsTimeItselfAndWarnsAtMostOnce) {
  Log::SetEcho(false);
  Log::ClearCaptured();
  World w;
  AudioSource* once = w.CreateObject("Sfx")->AddComponent<AudioSource>();
  AudioSource* looped = w.CreateObject("Music")->AddComponent<AudioSource>();
  looped->clip = Clip("music", 0.2f);
  looped->loop = true;
  looped->Play();
  once->PlayOneShot(Clip("click", 0.5f));
  once->clip = Clip("win", 1);
  once->Play();
  w.Step(kDt);
  EXPECT_TRUE(once->isPlaying());
  // With the step above this makes 31, one past the 0.5 s mark, and the next loop brings 61, one
  // past 1 s.
  for (int i = 0; i < 30; ++i) w.Step(kDt);  // 0.5 s: the click is over
  EXPECT_TRUE(once->isPlaying());
  for (int i = 0; i < 30; ++i) w.Step(kDt);  // past 1 s: the clip is over too
  EXPECT_FALSE(once->isPlaying());
  EXPECT_TRUE(looped->isPlaying());
  looped->Stop();
  EXPECT_FALSE(looped->isPlaying());

  int warnings = 0;
  for (const std::string& line : Log::Lines()) warnings += line.find("no audio device") != std::string::npos;
  // Three sounds were started on two sources, yet they may not log one warning each.
  EXPECT_LE(warnings, 1);
  Log::SetEcho(true);
}

}  // namespace
}  // namespace tesserae
