/*
 * Plays music and effects in a headless world and compares the device's list of play records with
 * the state of the audio sources. The fixture builds the world, adds the audio objects and runs
 * one frame; tests then call the players, advance simulated time and look at what was asked of the
 * device. A change of music track goes through a fade of about half a second, so the music tests
 * stop at 0.45 s, just before the switch, and again at 0.55 s, just after it. Effects have no such
 * delay and are checked right after the call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/audio_builder.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/world.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

using testing::HeadlessWorld;
using Type = Music::Type;

// The pointers in audio refer to objects owned by the world in hw, so after hw.reset() they must
// not be followed until BuildAudio has filled audio again.
class MusicSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Build();
  }
  // The single frame matters: the stored sound setting reaches the sources in the first frame, not
  // while the objects are being built.
  void Build() {
    hw = std::make_unique<HeadlessWorld>();
    audio = BuildAudio(hw->world());
    hw->Frames(1);
  }
  HeadlessAudio& device() { return hw->platform().audio(); }
  const std::vector<HeadlessAudio::PlayRecord>& plays() { return device().plays; }
  // The headless device numbers voices from 1 in the order they were asked for.
  bool RecordIsPlaying(size_t i) { return device().IsPlaying(static_cast<VoiceId>(i + 1)); }
  // The voice's volume now, which follows a fade; the volume in a play record stays as it was when
  // the voice started.
  float RecordVolume(size_t i) { return device().VolumeOf(static_cast<VoiceId>(i + 1)); }
  // Counts every request for the clip since the world was built, including voices that have ended
  // since.
  int PlaysOf(const std::string& clip) {
    int n = 0;
    for (auto& p : plays()) n += p.clip == clip;
    return n;
  }
  AudioSource& musicSource() { return *audio.music->audioSource; }

  std::unique_ptr<HeadlessWorld> hw;
  AudioObjects audio;
};

TEST_F(MusicSoundTest, InstancesAreSetOnCreationAndClearedWithTheirObjects) {
  EXPECT_EQ(Music::instance, audio.music);
  EXPECT_EQ(Sound::instance, audio.sound);
  hw.reset();
  EXPECT_EQ(Music::instance, nullptr);
  EXPECT_EQ(Sound::instance, nullptr);
  Sound::PlayButton();  // no instance: nothing, no crash
}

TEST_F(MusicSoundTest, PlayNoneDoesNothing) {
  audio.music->Play(Type::None);
  audio.music->Play();  // currentType is None
  hw->Seconds(1);
  EXPECT_TRUE(plays().empty());
  EXPECT_EQ(audio.music->currentType, Type::None);
  // A fade lowers the volume as soon as it is requested, so full volume here shows that none was
  // begun.
  EXPECT_EQ(musicSource().volume, 1.0f);
}

TEST_F(MusicSoundTest, FirstTrackFadesHalfASecondThenStartsAtFullVolume) {
  double start = hw->time();
  audio.music->Play(Type::MainMusic1);
  // Lowered at once, then every 0.1 s: 0.8, 0.6, 0.4, 0.2, about 0.
  EXPECT_NEAR(musicSource().volume, 0.8f, 1e-5);
  // The volume reaches about 0 at 0.4 s and the clip starts at 0.5 s; 0.45 s falls between the
  // two.
  hw->Seconds(0.45);
  EXPECT_NEAR(musicSource().volume, 0.0f, 1e-5);
  EXPECT_TRUE(plays().empty());
  // currentType names the track switched to, not the one requested, so it changes only when the
  // fade ends.
  EXPECT_EQ(audio.music->currentType, Type::None);
  hw->Seconds(0.1);
  ASSERT_EQ(plays().size(), 1u);
  EXPECT_EQ(plays()[0].clip, "MainMusic1");
  EXPECT_TRUE(plays()[0].loop);
  EXPECT_EQ(plays()[0].volume, 1.0f);
  // Time moves in frames, so the start may miss 0.5 s by up to one frame of 1/60 s.
  EXPECT_NEAR(plays()[0].time - start, 0.5, 1.0 / 60 + 1e-9);
  EXPECT_EQ(audio.music->currentType, Type::MainMusic1);
  EXPECT_EQ(musicSource().volume, 1.0f);
}

TEST_F(MusicSoundTest, SameTrackIsLeftAloneWhilePlayingAndRestartedWhenStopped) {
  audio.music->Play(Type::MainMusic1);
  hw->Seconds(0.6);
  ASSERT_EQ(plays().size(), 1u);

  audio.music->Play(Type::MainMusic1);
  hw->Seconds(1);
  EXPECT_EQ(plays().size(), 1u);
  EXPECT_EQ(musicSource().volume, 1.0f);  // no fade either
  EXPECT_TRUE(RecordIsPlaying(0));

  audio.music->Stop();
  EXPECT_FALSE(RecordIsPlaying(0));
  // After Stop the same type is no longer ignored, but it still waits out the whole fade before
  // the second record appears.
  audio.music->Play(Type::MainMusic1);
  hw->Seconds(0.45);
  EXPECT_EQ(plays().size(), 1u);
  hw->Seconds(0.1);
  ASSERT_EQ(plays().size(), 2u);
  EXPECT_EQ(plays()[1].clip, "MainMusic1");
}

TEST_F(MusicSoundTest, ANewTrackFadesTheOldOneOut) {
  audio.music->Play(Type::MainMusic1);
  hw->Seconds(0.6);
  audio.music->Play(Type::MainMusic2);
  // The request lowers the volume to 0.8 and the step at 0.1 s to 0.6; the next step is due at 0.2
  // s.
  hw->Seconds(0.15);
  EXPECT_TRUE(RecordIsPlaying(0));
  EXPECT_NEAR(RecordVolume(0), 0.6f, 1e-5);  // the old track is heard fading
  hw->Seconds(0.4);
  EXPECT_FALSE(RecordIsPlaying(0));
  ASSERT_EQ(plays().size(), 2u);
  EXPECT_EQ(plays()[1].clip, "MainMusic2");
  EXPECT_TRUE(RecordIsPlaying(1));
}

TEST_F(MusicSoundTest, OverlappingRequestsBothRunAndTheLastToFinishKeepsItsTrack) {
  // The second request joins the fade at 0.4 and finishes first; the first one then
  // fades the new track out from full volume and switches back.
  audio.music->Play(Type::MainMusic2);
  hw->Seconds(0.2);
  audio.music->Play(Type::MainMusic3);
  // Long enough for both fades to end. MainMusic3 has come and gone by then, so only the play
  // records still show it.
  hw->Seconds(2);
  EXPECT_EQ(PlaysOf("MainMusic3"), 1);
  EXPECT_EQ(audio.music->currentType, Type::MainMusic2);
  EXPECT_EQ(musicSource().clip->name, "MainMusic2");
  EXPECT_TRUE(musicSource().isPlaying());
  EXPECT_EQ(musicSource().volume, 1.0f);
}

TEST_F(MusicSoundTest, DisabledMusicStillSwitchesTrackSilentlyAndEnablingPlaysIt) {
  audio.music->Play(Type::MainMusic1);
  hw->Seconds(0.6);
  // The second argument makes the change act on the playing track as well as on the stored
  // setting.
  audio.music->SetEnabled(false, true);
  EXPECT_FALSE(RecordIsPlaying(0));  // at once
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(hw->prefs().GetInt("music_enabled", -1), 0);
  EXPECT_TRUE(Music::IsMuted());

  audio.music->Play(Type::MainMusic2);
  hw->Seconds(0.6);
  EXPECT_EQ(audio.music->currentType, Type::MainMusic2);
  EXPECT_EQ(musicSource().clip->name, "MainMusic2");
  // Still only the first track's record: the switch gave the source its new clip without asking
  // the device for a voice.
  EXPECT_EQ(plays().size(), 1u);
  EXPECT_FALSE(musicSource().isPlaying());

  audio.music->SetEnabled(true, true);
  EXPECT_EQ(hw->prefs().GetInt("music_enabled", -1), 1);
  hw->Seconds(0.45);
  EXPECT_EQ(plays().size(), 1u);  // after the fade delay, not at once
  hw->Seconds(0.1);
  ASSERT_EQ(plays().size(), 2u);
  EXPECT_EQ(plays()[1].clip, "MainMusic2");
}

TEST_F(MusicSoundTest, SetEnabledWithoutUpdateOnlyStoresTheSetting) {
  audio.music->Play(Type::MainMusic1);
  hw->Seconds(0.6);
  audio.music->SetEnabled(false, false);
  EXPECT_FALSE(Music::IsEnabled());
  EXPECT_TRUE(RecordIsPlaying(0));
}

TEST_F(MusicSoundTest, EffectVolumeStaysForLaterEffects) {
  struct Case {
    float winVolume;
  };
  for (Case c : {Case{1.0f}, Case{0.4f}}) {
    SCOPED_TRACE(c.winVolume);
    // Neither case uses 0.7, so the volumes expected below can only come from the Play call with
    // winVolume.
    audio.sound->audioSource->volume = 0.7f;
    // Records pile up across the cases: before is 0 in the first pass and 3 in the second.
    size_t before = plays().size();
    audio.sound->Play(Sound::Others::Win, c.winVolume);
    audio.sound->PlayButton(Sound::Button::Default);
    Sound::PlayButton();
    ASSERT_EQ(plays().size(), before + 3);
    EXPECT_EQ(plays()[before].clip, "Win");
    EXPECT_FLOAT_EQ(plays()[before].volume, c.winVolume);
    EXPECT_FALSE(plays()[before].loop);
    for (size_t i = before + 1; i < before + 3; ++i) {
      EXPECT_EQ(plays()[i].clip, "ButtonDefault");
      EXPECT_FLOAT_EQ(plays()[i].volume, c.winVolume);
    }
  }
}

TEST_F(MusicSoundTest, ClicksWhileSoundIsOffAreSilentAndTurningItOnActsAtOnce) {
  audio.sound->SetEnabled(false);
  EXPECT_EQ(hw->prefs().GetInt("sound_enabled", -1), 0);
  EXPECT_TRUE(audio.sound->audioSource->mute);
  EXPECT_TRUE(audio.sound->loopAudioSource->mute);
  Sound::PlayButton();
  ASSERT_EQ(plays().size(), 1u);
  // A muted click still reaches the device and leaves a record, with volume 0; silence is not the
  // absence of a record.
  EXPECT_EQ(plays()[0].volume, 0.0f);

  audio.sound->SetEnabled(true);
  EXPECT_FALSE(audio.sound->audioSource->mute);
  EXPECT_FALSE(audio.sound->loopAudioSource->mute);
  Sound::PlayButton();
  ASSERT_EQ(plays().size(), 2u);
  EXPECT_EQ(plays()[1].volume, 1.0f);
}

TEST_F(MusicSoundTest, StoredSoundSettingAppliesFromTheFirstFrame) {
  // Assigning a new world alone would construct it while the old one still existed, so the old one
  // goes first.
  hw.reset();
  hw = std::make_unique<HeadlessWorld>();
  // Has to be stored before the first frame, which is when the sound player reads it.
  hw->prefs().SetInt("sound_enabled", 0);
  audio = BuildAudio(hw->world());
  EXPECT_FALSE(audio.sound->audioSource->mute);
  hw->Frames(1);
  EXPECT_TRUE(audio.sound->audioSource->mute);
  EXPECT_TRUE(audio.sound->loopAudioSource->mute);
}

TEST_F(MusicSoundTest, PlayingASourceChecksTheSettingItself) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "Loop";
  clip->samples.resize(44100);
  AudioSource* loop = audio.sound->loopAudioSource;
  loop->clip = clip;

  audio.sound->SetEnabled(false);
  audio.sound->Play(loop);
  // Unlike a button click, which is recorded at volume 0, starting a source while sound is off
  // asks the device for nothing.
  EXPECT_EQ(PlaysOf("Loop"), 0);
  audio.sound->SetEnabled(true);
  audio.sound->Play(loop);
  EXPECT_EQ(PlaysOf("Loop"), 1);
  EXPECT_TRUE(loop->isPlaying());
  audio.sound->StopLooping();
  EXPECT_FALSE(loop->isPlaying());

  audio.sound->Play(clip);  // the clip form plays once on the effects source
  EXPECT_EQ(PlaysOf("Loop"), 2);
  EXPECT_FALSE(plays().back().loop);
}

TEST_F(MusicSoundTest, ATrackWhoseFileComesLaterStartsWhenItArrivesIfItIsTheOneToPlay) {
  std::shared_ptr<AudioClip> file;  // not there yet
  int loads = 0;
  audio.music->musicClips.assign(4, nullptr);
  // Counts the call and returns whatever file holds at that moment: null at first, the clip once
  // it has been assigned below.
  audio.music->loadClip = [&](Type) { return ++loads, file; };
  audio.music->Play(Type::MainMusic1);
  hw->Seconds(0.6);
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(plays().empty());
  file = std::make_shared<AudioClip>();
  file->name = "MainMusic1";
  file->samples.resize(44100);
  audio.music->TrackArrived(Type::MainMusic2);  // not the track that should play
  EXPECT_TRUE(plays().empty());
  audio.music->TrackArrived(Type::MainMusic1);
  ASSERT_EQ(plays().size(), 1u);
  EXPECT_EQ(plays()[0].clip, "MainMusic1");
  EXPECT_TRUE(plays()[0].loop);
  audio.music->TrackArrived(Type::MainMusic1);  // playing already: once is enough
  EXPECT_EQ(plays().size(), 1u);
  // One load came from the first Play and one from the arrival of MainMusic1; the other track's
  // arrival and the repeated one loaded nothing.
  EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace tesserae
