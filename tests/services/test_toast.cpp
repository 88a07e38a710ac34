/*
 * Checks how toast messages queue, show, hide and fit the screen, on the toast the app builder
 * makes. `ShowMessage` shows a message at once when the toast is idle and queues it otherwise.
 * When the time is up the animator's `show` flag drops, the children stay for another second of
 * hiding, and then the next message appears or the toast goes idle. Times are checked in 60 Hz
 * frames. `Toast::Wrap` is also tested alone, with a simple width function.
 */
#include "services/toast.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app_object_builder.h"
#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "tests/support/frame_step.h"

namespace tesserae {
namespace {

using testing::kDt;

// The toast as the app builds it, on its persistent canvas.
class ToastTest : public ::testing::Test {
 protected:
  ToastTest() {
    Log::SetEcho(false);
    AppObjectBuilder::Build(world, Config{});
    // Read after `Build`, which creates the toast.
    toast = Toast::instance;
    Steps(1);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
  }
  // Visibility is judged by the children because the toast's own object stays active while hidden.
  // With no children the answer is false, so an empty toast cannot pass as shown.
  bool ChildrenActive() const {
    for (Transform* c : toast->transform().children())
      if (!c->gameObject->activeSelf()) return false;
    return toast->transform().childCount() > 0;
  }
  // The message on screen each frame, as runs of (message, frames).
  std::vector<std::pair<std::string, int>> Watch(int frames) {
    std::vector<std::pair<std::string, int>> runs;
    for (int i = 0; i < frames; ++i) {
      Steps(1);
      std::string now = toast->shownMessage();
      if (runs.empty() || runs.back().first != now)
        runs.push_back({now, 1});
      else
        ++runs.back().second;
    }
    return runs;
  }
  World world;
  Toast* toast = nullptr;
};

TEST_F(ToastTest, StartsHiddenWithItsInstanceSet) {
  ASSERT_NE(toast, nullptr);
  EXPECT_FALSE(ChildrenActive());
  EXPECT_TRUE(toast->gameObject()->activeSelf());
  EXPECT_FALSE(toast->isShowing);
  EXPECT_EQ(toast->shownMessage(), "");
}

TEST_F(ToastTest, MessagesSentTogetherShowOneAfterAnotherEachForItsTimePlusTheHide) {
  toast->ShowMessage("first", 1.5f);
  toast->ShowMessage("second", 0.5f);
  toast->ShowMessage("third", 1.5f);
  EXPECT_EQ(toast->shownMessage(), "first");
  EXPECT_EQ(toast->queue.size(), 2u);
  EXPECT_TRUE(ChildrenActive());
  // 1.5 s + 1 s = 150 frames, 0.5 s + 1 s = 90 frames.
  auto runs = Watch(150 + 90 + 150 + 10);
  // "first" is on screen before the first watched step, so only 149 of its 150 frames are counted.
  // The frame this frees goes to the empty message at the end: 10 + 1 = 11.
  std::vector<std::pair<std::string, int>> expected{{"first", 149}, {"second", 90}, {"third", 150}, {"", 11}};
  EXPECT_EQ(runs, expected);
  EXPECT_FALSE(ChildrenActive());
  EXPECT_TRUE(toast->queue.empty());
}

TEST_F(ToastTest, HidingStartsAfterTheTimeAndTheChildrenGoASecondLater) {
  Animator* animator = toast->gameObject()->GetComponent<Animator>();
  toast->ShowMessage("saved", 1.5f);
  EXPECT_TRUE(animator->GetBool("show"));
  // The flag holds through frame 89 and drops at 90, and the children go at 150. Until then the
  // toast counts as showing, although its time is up.
  Steps(89);
  EXPECT_TRUE(animator->GetBool("show"));
  Steps(1);
  EXPECT_FALSE(animator->GetBool("show")) << "hiding starts 1.5 s in";
  EXPECT_TRUE(toast->isShowing);
  EXPECT_TRUE(ChildrenActive());
  Steps(59);
  EXPECT_TRUE(ChildrenActive());
  Steps(1);
  EXPECT_FALSE(ChildrenActive());
  EXPECT_FALSE(toast->isShowing);
}

TEST_F(ToastTest, AMessageSentWhileHidingWaitsForTheHideToEnd) {
  toast->ShowMessage("first", 1.5f);
  Steps(90 + 30);  // half-way through hiding
  toast->ShowMessage("late", 1.5f);
  EXPECT_EQ(toast->shownMessage(), "first");
  // 120 + 29 = 149 frames, one short of the end of the hide. The next frame brings the waiting
  // message up directly.
  Steps(29);
  EXPECT_EQ(toast->shownMessage(), "first");
  Steps(1);
  EXPECT_EQ(toast->shownMessage(), "late");
  EXPECT_TRUE(ChildrenActive());
}

TEST_F(ToastTest, BackgroundFitsTheTextOnTheNextFrame) {
  Text* text = toast->messageTransform->gameObject->GetComponent<Text>();
  toast->ShowMessage("A photo that cannot be loaded", 1.5f);
  EXPECT_EQ(text->text, "A photo that cannot be loaded");
  Steps(1);
  float expected = text->preferredWidth() + Toast::kBackgroundPadding;
  EXPECT_FLOAT_EQ(toast->backgroundTransform->rect().width, expected);
  float height = toast->backgroundTransform->rect().height;
  // With the step above this makes 151 frames, past the 150 the first message takes, so "ok" is
  // shown at once and not queued.
  Steps(150);
  toast->ShowMessage("ok", 1.5f);
  Steps(1);
  EXPECT_FLOAT_EQ(toast->backgroundTransform->rect().width, text->preferredWidth() + Toast::kBackgroundPadding);
  EXPECT_LT(toast->backgroundTransform->rect().width, expected);
  // Only the width follows the text: two one-line messages of different length leave the height
  // alone.
  EXPECT_FLOAT_EQ(toast->backgroundTransform->rect().height, height);
}

TEST(ToastWrapTest, BreaksAfterSpacesAndSlashesAndCutsWhatCannotBreak) {
  // One unit a byte, so widths are lengths.
  auto width = [](std::string_view s) { return static_cast<float>(s.size()); };
  struct Case {
    const char* msg;
    float max;
    const char* wrapped;
  };
  // With 20 units, "Saved to /home/" takes 15 and "player/" would make 22, so the line ends after
  // the slash. A slash stays on its line, while the space at a break is dropped, as in "no file"
  // and "chooser". A word with no break point is cut at the limit.
  for (Case c :
       {Case{"short", 20, "short"},
        Case{"Saved to /home/player/Pictures/screenshot.png", 20, "Saved to /home/\nplayer/Pictures/\nscreenshot.png"},
        Case{"no file chooser found", 10, "no file\nchooser\nfound"}, Case{"abcdefghij", 4, "abcd\nefgh\nij"},
        Case{"two\nlines", 20, "two\nlines"}, Case{"", 10, ""}}) {
    EXPECT_EQ(Toast::Wrap(c.msg, c.max, width), c.wrapped) << c.msg;
  }
  // A multi-byte character is never split.
  EXPECT_EQ(Toast::Wrap("\xC3\xA9\xC3\xA9\xC3\xA9", 3, width), "\xC3\xA9\n\xC3\xA9\n\xC3\xA9");
}

TEST_F(ToastTest, ALongMessageWrapsInsideANarrowScreenAndAgainWhenItWidens) {
  world.screen.width = 360;
  world.screen.height = 960;
  Steps(1);
  const std::string path = "Saved to /home/player/Pictures/a-rather-long-folder-name/screenshot-2.png";
  // The whole path is passed in, and `shownMessage` must return it without line breaks even though
  // the text component holds the wrapped form.
  toast->ShowMessage(path, 2);
  Steps(3);
  EXPECT_EQ(toast->shownMessage(), path);
  const Rect box = toast->backgroundTransform->WorldRect();
  EXPECT_GE(box.x, 0);
  EXPECT_LE(box.xMax(), 360);
  Text* text = toast->messageTransform->gameObject->GetComponent<Text>();
  EXPECT_GT(text->lineCount(), 1);
  EXPECT_GE(box.height, text->preferredHeight() * 0.5f);  // canvas units at half scale
  const int narrow = text->lineCount();
  world.screen.width = 2160;
  world.screen.height = 960;
  // The message is still up, so the same text must be wrapped anew for the wider screen and come
  // out in fewer lines.
  Steps(2);
  EXPECT_LT(text->lineCount(), narrow);
  // Never wider than a phone's width, so it stays clear of a side palette.
  EXPECT_LE(toast->backgroundTransform->rect().width, Toast::kMaxWidth);
  std::string joined = text->text;
  // Removing the line breaks restores the path only if each one follows a slash, since a break at
  // a space would have dropped the space.
  std::erase(joined, '\n');
  EXPECT_EQ(joined, path);  // broken between folders, nothing lost
}

}  // namespace
}  // namespace tesserae
