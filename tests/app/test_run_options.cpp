/*
 * Feeds lists of command-line words to ParseRunOptions and checks the two outcomes it can report.
 * Good input fills the result's options and is compared field by field; bad input leaves options
 * empty and puts a message in error.
 */
#include "app/run_options.h"

#include <gtest/gtest.h>

namespace tesserae {
namespace {

TEST(RunOptionsTest, ParsesEveryOption) {
  // Everything goes in as one list, so an option that takes too few or too many words upsets those
  // after it. --picture takes two files here: if it took one, cat_gray.png would be left standing
  // where --font is expected.
  auto r = ParseRunOptions(
      {"--headless", "--frames",     "12",       "--mobile",  "--size",        "720x1280", "--data-dir",   "/tmp/d",
       "--config",   "c.json",       "--script", "s.txt",     "--picture",     "cat.png",  "cat_gray.png", "--font",
       "f.ttf",      "--screenshot", "shot.png", "--version", "--pixel-ratio", "2.5"});
  // Must stop the test on failure, because the next line dereferences options.
  ASSERT_TRUE(r.options) << r.error;
  const RunOptions& o = *r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.mobile);
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.configFile, "c.json");
  EXPECT_EQ(o.scriptFile, "s.txt");
  EXPECT_EQ(o.picture, (std::vector<std::string>{"cat.png", "cat_gray.png"}));
  EXPECT_EQ(o.fontFile, "f.ttf");
  EXPECT_EQ(o.screenshotFile, "shot.png");
  EXPECT_TRUE(o.version);
  EXPECT_FLOAT_EQ(o.pixelRatio, 2.5f);
}

TEST(RunOptionsTest, RefusesBadInput) {
  // Covers a missing value, a malformed one and one out of bounds. 10x10 is well formed and still
  // refused, so the size has a minimum. 3x starts with a valid number, so the whole word has to be
  // read. nan compares false with every bound, so a plain "not above zero" test would let it
  // through.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"--bogus"},
                                                                             {"--frames"},
                                                                             {"--frames", "-1"},
                                                                             {"--frames", "ten"},
                                                                             {"--size", "100"},
                                                                             {"--size", "10x10"},
                                                                             {"--size", "axb"},
                                                                             {"--data-dir"},
                                                                             {"--picture"},
                                                                             {"--font"},
                                                                             {"--screenshot"},
                                                                             {"--pixel-ratio"},
                                                                             {"--pixel-ratio", "0"},
                                                                             {"--pixel-ratio", "3x"},
                                                                             {"--pixel-ratio", "nan"}}) {
    auto r = ParseRunOptions(args);
    EXPECT_FALSE(r.options) << args[0];
    EXPECT_FALSE(r.error.empty());
  }
}

}  // namespace
}  // namespace tesserae
