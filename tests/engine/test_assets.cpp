/*
 * Writes a small sound into a temporary asset root and checks that its bare name loads it, while a
 * name holding a path, or one with no file behind it, gives null.
 */
#include "engine/assets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log.h"
#include "engine/wav.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

TEST(AssetsTest, LoadSoundReadsPlainNamesFromTheSoundsFolderOnly) {
  Log::SetEcho(false);
  const std::string dir = testing::MakeTempDir("tesserae-assets");
  std::filesystem::create_directories(dir + "/sounds");
  AudioClip clip;
  clip.samples = {1, 2, 3};
  ASSERT_TRUE(Wav::SaveFile(dir + "/sounds/ButtonDefault.wav", clip));
  Assets::SetRoot(dir);
  auto loaded = Assets::LoadSound("ButtonDefault");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->name, "ButtonDefault");
  EXPECT_EQ(loaded->samples, clip.samples);
  Log::ClearCaptured();
  EXPECT_EQ(Assets::LoadSound("../sounds/ButtonDefault"), nullptr);
  EXPECT_TRUE(Log::Contains("not a plain name"));
  EXPECT_EQ(Assets::LoadSound("MainMusic9"), nullptr);
  // The root is static state and would outlast this test, so it is reset before the folder goes.
  Assets::SetRoot({});
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tesserae
