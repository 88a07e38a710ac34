// What the browser's screen reader reads: the screen, the selected number and its
// tiles left, the progress, and the top dialog's title and buttons, one of which a
// press clicks as a tap would.
#include <gtest/gtest.h>

#include "app/access_snapshot.h"
#include "app/dump.h"
#include "engine/ui/image.h"
#include "tests/library/home_fixture.h"

namespace tesserae::testing {
namespace {

using AccessSnapshotTest = HomeTest;

TEST_F(AccessSnapshotTest, FollowsTheScreenTheNumberItsTilesLeftAndTheProgress) {
  Build();
  AccessSnapshot s = AccessSnapshot::Take(world());
  EXPECT_EQ(s.screen, "Library");
  EXPECT_EQ(s.progress, -1);
  EXPECT_TRUE(s.dialog.empty());

  Open("heart");  // "ab" over "ab": two tiles of each number
  PaintTile(1, 0);
  s = AccessSnapshot::Take(world());
  EXPECT_EQ(s.screen, "Painting");
  EXPECT_EQ(s.selectedNumber, board().TileAt(1, 0).number());
  EXPECT_EQ(s.remaining, 1);
  EXPECT_EQ(s.progress, 25);
  EXPECT_EQ(Dump::Build(world())["access"], s.ToJson()) << "the dump shows the same";
}

TEST_F(AccessSnapshotTest, TheCompletionDialogsTitleAndButtonsAndAPressActsAsATap) {
  Build();
  Open("heart");
  PaintAll();
  hw->Seconds(2);
  ASSERT_TRUE(scene.home.completeDialog->activeInHierarchy());
  AccessSnapshot s = AccessSnapshot::Take(world());
  EXPECT_EQ(s.progress, 100);
  EXPECT_EQ(s.dialog, "Well done!");
  auto has = [&](const std::string& name, const std::string& label) {
    return std::find(s.buttons.begin(), s.buttons.end(), AccessSnapshot::Button{name, label}) != s.buttons.end();
  };
  EXPECT_TRUE(has("CloseButton", "Close"));
  EXPECT_TRUE(has("WatchButton", "Watch"));
  for (const AccessSnapshot::Button& b : s.buttons) EXPECT_FALSE(b.label.empty()) << b.name;

  EXPECT_FALSE(AccessSnapshot::Press(world(), "NoSuchButton"));
  EXPECT_TRUE(AccessSnapshot::Press(world(), "CloseButton"));
  hw->Seconds(2);
  EXPECT_FALSE(scene.home.completeDialog->activeInHierarchy());
  EXPECT_TRUE(AccessSnapshot::Take(world()).dialog.empty());
}

}  // namespace
}  // namespace tesserae::testing
