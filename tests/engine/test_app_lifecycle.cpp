// The preference store is flushed when the app goes to the background and when it
// quits, so nothing written since the game's last own flush is lost to a kill.
#include <gtest/gtest.h>

#include "engine/pref_store.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

// What a frame changes is committed at its end: a kill after the frame keeps it, a
// kill before the frame ends does not.
TEST(AppLifecycleTest, AValueSurvivesAKillOnceItsFrameHasEnded) {
  testing::HeadlessWorld app;
  app.prefs().SetInt("adUnlocked_cat", 1);
  app.Frames(1);
  app.prefs().SetInt("adUnlocked_dog", 1);
  app.Kill();
  EXPECT_EQ(app.prefs().GetInt("adUnlocked_cat"), 1);
  EXPECT_FALSE(app.prefs().HasKey("adUnlocked_dog"));
}

TEST(AppLifecycleTest, PauseFlushesTheStore) {
  testing::HeadlessWorld app;
  app.prefs().SetInt("adUnlocked_cat", 1);
  app.world().SetPaused(true);
  app.Kill();
  EXPECT_EQ(app.prefs().GetInt("adUnlocked_cat"), 1);
}

TEST(AppLifecycleTest, QuitFlushesTheStore) {
  testing::HeadlessWorld app;
  app.prefs().SetString("last_create_item", "c3");
  app.world().Quit();
  app.Kill();
  EXPECT_EQ(app.prefs().GetString("last_create_item"), "c3");
}

}  // namespace
}  // namespace tesserae
