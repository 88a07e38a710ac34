/*
 * Opens the settings dialog in a headless world and taps its music, sound and vibration toggles
 * where they lie on the screen. After a tap the tests compare the sprite shown, the stored
 * preference, and the audio source or the clicks heard, which should all agree. A toggle plays its
 * click before it changes its setting, and the sound test depends on that order. The scene's music
 * and sound players are wired by hand in the fixture's constructor, before any dialog is built.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/dialog_builder.h"
#include "audio/button_music_toggle.h"
#include "audio/button_sound_toggle.h"
#include "audio/button_vibration_toggle.h"
#include "audio/music.h"
#include "audio/my_button.h"
#include "audio/sound.h"
#include "dialogs/dialog.h"
#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "engine/player_prefs.h"
#include "engine/pref_store.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

// Makes a silent clip at 1000 samples a second, so 0.1 s is 100 samples and 60 s is 60000.
std::shared_ptr<AudioClip> NamedClip(const char* name, float seconds) {
  return std::make_shared<AudioClip>(AudioClip{name, 1000, std::vector<int16_t>(static_cast<size_t>(seconds * 1000))});
}

// The toggles as the player meets them: on the settings dialog, with a music player
// (one looping track) and a sound player in the scene, clicked by taps.
class TogglesTest : public ::testing::Test {
 protected:
  TogglesTest() {
    GameObject* m = w().CreateObject("Music");
    musicSource = m->AddComponent<AudioSource>();
    musicSource->loop = true;
    music = m->AddComponent<Music>();
    music->audioSource = musicSource;
    // Clips are looked up by track type: slot 0 stays empty for None, and MainMusic1 finds track1
    // in slot 1.
    music->musicClips = {nullptr, NamedClip("track1", 60)};
    GameObject* s = w().CreateObject("Sound");
    soundSource = s->AddComponent<AudioSource>();
    auto* sound = s->AddComponent<Sound>();
    sound->audioSource = soundSource;
    sound->buttonClips = {NamedClip("click", 0.1f)};
  }

  World& w() { return hw.world(); }
  // A settings dialog, shown, its animation over.
  Dialog* OpenSettings() {
    Dialog* d = templates->BuildSettings(w());
    d->Show();
    // The toggles are tapped by position, so the dialog has to be at rest first.
    hw.Seconds(0.5);
    return d;
  }
  template <class T>
  T* Toggle(Dialog* d, const std::string& name) {
    GameObject* o = d->gameObject()->Find(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  // Also requires two different sprites, since with the same one for both states the picture would
  // prove nothing.
  static bool ShowsOn(const TButton* t) {
    return t->gameObject()->GetComponent<Image>()->sprite == t->on && t->on != t->off;
  }
  // The rectangle's y runs up from the bottom of the screen and a tap's y down from the top, so
  // the centre is flipped: on a screen 1000 high, a centre at 125 is tapped at 875.
  void Tap(GameObject* o) {
    Rect r = o->transform().WorldRect();
    hw.Tap(r.x + r.width / 2, static_cast<float>(w().screen.height) - (r.y + r.height / 2));
  }
  // Volumes of the clicks heard so far.
  std::vector<float> Clicks() {
    // Muted clicks are included as 0, so the size counts the clicks and the values tell which were
    // audible.
    std::vector<float> v;
    for (auto& p : hw.platform().audio().plays)
      if (p.clip == "click") v.push_back(p.volume);
    return v;
  }

  testing::HeadlessWorld hw;
  std::shared_ptr<DialogBuilder> templates = std::make_shared<DialogBuilder>();
  Music* music = nullptr;
  AudioSource* musicSource = nullptr;
  AudioSource* soundSource = nullptr;
};

TEST_F(TogglesTest, OnAFreshInstallAllThreeShowOn) {
  Dialog* d = OpenSettings();
  auto* m = Toggle<ButtonMusicToggle>(d, "MusicToggle");
  auto* s = Toggle<ButtonSoundToggle>(d, "SoundToggle");
  auto* v = Toggle<ButtonVibrationToggle>(d, "VibrationToggle");
  // Toggle returns null if the object or its component is absent, and the loop below dereferences
  // all three.
  ASSERT_TRUE(m && s && v);
  for (TButton* t : {static_cast<TButton*>(m), static_cast<TButton*>(s), static_cast<TButton*>(v)}) {
    EXPECT_TRUE(t->IsOn()) << t->gameObject()->name;
    EXPECT_TRUE(ShowsOn(t)) << t->gameObject()->name;
    EXPECT_NE(t->button, nullptr);
  }
  // With no key stored, the on state seen above comes from a default.
  EXPECT_FALSE(hw.prefs().HasKey("vibration_enabled")) << "showing writes nothing";
}

TEST_F(TogglesTest, MusicToggleStopsAndRestartsTheTrackAfterItsClick) {
  music->Play(Music::Type::MainMusic1);
  // Covers the half-second fade that comes before even a first track.
  hw.Seconds(1);
  ASSERT_TRUE(musicSource->isPlaying());
  Dialog* d = OpenSettings();
  auto* t = Toggle<ButtonMusicToggle>(d, "MusicToggle");
  Tap(t->gameObject());
  EXPECT_EQ(Clicks().size(), 1u);
  EXPECT_FALSE(ShowsOn(t));
  EXPECT_EQ(PlayerPrefs::GetInt("music_enabled", -1), 0);
  EXPECT_FALSE(musicSource->isPlaying()) << "stopped at once";
  Tap(t->gameObject());
  EXPECT_TRUE(ShowsOn(t));
  EXPECT_EQ(PlayerPrefs::GetInt("music_enabled", -1), 1);
  hw.Seconds(1);
  EXPECT_TRUE(musicSource->isPlaying()) << "the same track again, after the fade delay";
}

TEST_F(TogglesTest, SoundToggleClicksBeforeItMutes) {
  Dialog* d = OpenSettings();
  auto* t = Toggle<ButtonSoundToggle>(d, "SoundToggle");
  // The click goes out while sound is still on, and only then is the source muted; the second tap
  // clicks while still muted, and only then unmutes.
  Tap(t->gameObject());
  EXPECT_FALSE(ShowsOn(t));
  EXPECT_EQ(PlayerPrefs::GetInt("sound_enabled", -1), 0);
  EXPECT_TRUE(soundSource->mute);
  Tap(t->gameObject());
  EXPECT_FALSE(soundSource->mute);
  // The click that turned sound off was heard; the one that turned it on was not.
  EXPECT_EQ(Clicks(), (std::vector<float>{1.0f, 0.0f}));
}

TEST_F(TogglesTest, VibrationValueOtherThanZeroOrOneShowsOffAndTheFirstClickStoresOne) {
  // Only 1 counts as on, so the taps below take the value from 2 to 1 and then from 1 to 0.
  PlayerPrefs::SetInt("vibration_enabled", 2);
  Dialog* d = OpenSettings();
  auto* t = Toggle<ButtonVibrationToggle>(d, "VibrationToggle");
  EXPECT_FALSE(t->IsOn());
  EXPECT_FALSE(ShowsOn(t));
  Tap(t->gameObject());
  EXPECT_EQ(PlayerPrefs::GetInt("vibration_enabled"), 1);
  EXPECT_TRUE(ShowsOn(t));
  Tap(t->gameObject());
  EXPECT_EQ(PlayerPrefs::GetInt("vibration_enabled", -1), 0);
  EXPECT_EQ(Clicks().size(), 2u);

  // A new dialog shows what is stored.
  d->Close();
  // Lets the closing finish before another dialog is opened.
  hw.Seconds(0.5);
  EXPECT_FALSE(ShowsOn(Toggle<ButtonVibrationToggle>(OpenSettings(), "VibrationToggle")));
}

TEST_F(TogglesTest, AMyButtonWithoutAUIButtonDoesNothing) {
  GameObject* root = w().CreateUIObject("Canvas");
  root->AddComponent<Canvas>();
  root->AddComponent<CanvasScaler>();
  GameObject* o = w().CreateUIObject("Plain", root);
  o->transform().sizeDelta = {200, 100};
  o->AddComponent<Image>();
  auto* b = o->AddComponent<MyButton>();
  // Gives the new components a frame to start, so that a null button below means none was found,
  // not that none was looked for yet.
  hw.Frames(1);
  EXPECT_EQ(b->button, nullptr);
  Tap(o);
  // The sound player is present and has a click clip, so an empty list means the tap never led to
  // a click.
  EXPECT_TRUE(Clicks().empty());
}

}  // namespace
}  // namespace tesserae
