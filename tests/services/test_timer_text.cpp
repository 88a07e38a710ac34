/*
 * Checks the clock text and the one-second ticker behind it, on a world stepped frame by frame.
 * `SetTime` writes the value and the text, `Run` starts the ticker, and each tick moves
 * `timeValue` by one until a countdown has spent a full second at zero and raises
 * `onCountDownComplete`. The fixture records the frame of each completion, so tests can check both
 * how often and when it came. `Stop` and deactivation end the ticker in different ways, and the
 * tests pin down both.
 */
#include "services/timer_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "tests/support/frame_step.h"
#include "tests/support/test_names.h"

namespace tesserae {
namespace {

using testing::kDt;
constexpr int kSecond = 60;  // frames

struct FormatCase {
  int seconds;
  bool showHour, showMinute, showSecond;
  const char* text;
};

class TimerTextFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TimerTextFormat, WritesTheClockForm) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(TimerText::Format(c.seconds, c.showHour, c.showMinute, c.showSecond), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TimerTextFormat,
    ::testing::Values(FormatCase{300, false, true, true, "05:00"}, FormatCase{0, false, true, true, "00:00"},
                      FormatCase{3725, true, true, true, "01:02:05"}, FormatCase{3725, true, true, false, "01:02"},
                      FormatCase{3725, false, true, true, "02:05"},     // the hour dropped
                      FormatCase{3725, true, false, true, "02:05"},     // hours need minutes
                      FormatCase{90000, true, true, true, "01:00:00"},  // the day dropped
                      FormatCase{3600, false, true, true, "00:00"}, FormatCase{59, false, false, false, "00:59"}),
    [](const auto& info) {
      const FormatCase& c = info.param;
      // The shown parts belong in the name because 3725 occurs with several sets of flags and test
      // names must be unique. The result uses only letters, digits and underscores, as in
      // Seconds59_NoParts.
      std::string shown =
          std::string(c.showHour ? "Hour" : "") + (c.showMinute ? "Minute" : "") + (c.showSecond ? "Second" : "");
      return "Seconds" + std::to_string(c.seconds) + "_" + (shown.empty() ? "NoParts" : shown);
    });

class TimerTextTest : public ::testing::Test {
 protected:
  TimerTextTest() {
    Log::SetEcho(false);
    GameObject* o = world.CreateUIObject("Countdown");
    text = o->AddComponent<Text>();
    timer = o->AddComponent<TimerText>();
    timer->countUp = false;
    // Storing the frame number, not just a count, lets a test measure the time from `Run` to
    // completion.
    timer->onCountDownComplete.AddListener([this] { completedAt.push_back(world.time.frameCount); });
    Steps(1);  // started: textUI found
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
  }
  World world;
  Text* text;
  TimerText* timer;
  std::vector<long> completedAt;
};

// The zero stays up for a second of its own: from 3 the text reaches 00:00 after 180 frames, and
// completion comes at 240.
TEST_F(TimerTextTest, CountdownFromThreeShowsEachSecondAndCompletesFourSecondsAfterRun) {
  timer->SetTime(3);
  long runFrame = world.time.frameCount;
  timer->Run();
  std::vector<std::string> shown{text->text};
  for (int s = 0; s < 4; ++s) {
    // Stepping 59 frames and then one pins each change to the exact frame.
    Steps(kSecond - 1);
    EXPECT_EQ(text->text, shown.back()) << "changed before the second was up";
    Steps(1);
    shown.push_back(text->text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"00:03", "00:02", "00:01", "00:00", "00:00"}));
  ASSERT_EQ(completedAt.size(), 1u);
  EXPECT_EQ(completedAt[0] - runFrame, 4 * kSecond);
  EXPECT_FALSE(timer->isRunning);
  Steps(3 * kSecond);
  EXPECT_EQ(completedAt.size(), 1u);
  EXPECT_EQ(timer->timeValue, 0);
}

TEST_F(TimerTextTest, RunAtZeroCompletesAtOnceAndStartsNoTicker) {
  // An unchanged routine count shows that `Run` left no ticker waiting when there was nothing to
  // count.
  size_t routines = world.routineCount();
  timer->Run();
  EXPECT_EQ(completedAt.size(), 1u);
  EXPECT_FALSE(timer->isRunning);
  EXPECT_EQ(world.routineCount(), routines);
}

TEST_F(TimerTextTest, AListenerMayStartTheNextCountdown) {
  int restarts = 0;
  timer->onCountDownComplete.AddListener([&] {
    // The listener also hears the second completion, and without this guard it would restart the
    // countdown for ever.
    if (restarts++ > 0) return;
    timer->SetTime(2);
    timer->Run();
  });
  timer->SetTime(1);
  timer->Run();
  // Counting from 1 takes two seconds, so the listener has just restarted the timer here. From 2
  // it takes three more, which the second block of steps covers.
  Steps(2 * kSecond);
  EXPECT_TRUE(timer->isRunning) << "the second countdown runs";
  EXPECT_EQ(text->text, "00:02");
  Steps(3 * kSecond);
  EXPECT_EQ(completedAt.size(), 2u);
  EXPECT_FALSE(timer->isRunning);
}

TEST_F(TimerTextTest, AListenerMayDestroyTheTimer) {
  // The timer is destroyed while it is still raising its own event. `timer` and `text` dangle
  // afterwards, so the test reads only the fixture's list.
  timer->onCountDownComplete.AddListener([&] { world.DestroyImmediate(timer->gameObject()); });
  timer->SetTime(1);
  timer->Run();
  Steps(3 * kSecond);
  EXPECT_EQ(completedAt.size(), 1u);
}

TEST_F(TimerTextTest, RunWhileRunningKeepsTheOneTickerAndItsRhythm) {
  timer->SetTime(10);
  timer->Run();
  Steps(kSecond / 2);
  size_t routines = world.routineCount();
  timer->timeValue = 20;  // a running ticker picks this up on its next tick
  timer->Run();
  EXPECT_EQ(world.routineCount(), routines);
  // The first tick is still due 60 frames after the first `Run`, not after the second, and takes
  // the new value from 20 to 19. A second ticker would show as a faster count later on.
  Steps(kSecond / 2);
  EXPECT_EQ(timer->timeValue, 19);
  EXPECT_EQ(text->text, "00:19");
  Steps(kSecond);
  EXPECT_EQ(timer->timeValue, 18) << "one step a second, not two";
}

// Stopped at frame 30, the ticker still takes 10 to 9 at frame 60 and then ends. The value and the
// text differ from then on.
TEST_F(TimerTextTest, StopLetsTheTickInProgressFinishThenEnds) {
  timer->SetTime(10);
  timer->Run();
  Steps(kSecond / 2);
  timer->Stop();
  Steps(kSecond / 2);
  EXPECT_EQ(timer->timeValue, 9) << "the tick in progress finishes its step";
  Steps(3 * kSecond);
  EXPECT_EQ(timer->timeValue, 9);
  EXPECT_EQ(text->text, "00:10") << "the finishing step does not rewrite the text";
}

// Stop comes at frame 30 and Run at 31, with checks at 91 and 151. An old tick finishing beside a
// new ticker would already give 8 at the first check.
TEST_F(TimerTextTest, RunSoonAfterStopTicksOnceASecond) {
  timer->SetTime(10);
  timer->Run();
  Steps(kSecond / 2);
  timer->Stop();
  Steps(1);
  timer->Run();
  Steps(kSecond);
  EXPECT_EQ(timer->timeValue, 9);
  Steps(kSecond);
  EXPECT_EQ(timer->timeValue, 8);
}

// Unlike `Stop`, deactivation drops the tick in progress, so the value stays 10, and activating
// the object again does not resume the count.
TEST_F(TimerTextTest, DeactivatingTheObjectEndsTheTickerAtOnce) {
  timer->SetTime(10);
  timer->Run();
  Steps(kSecond / 2);
  timer->gameObject()->SetActive(false);
  EXPECT_FALSE(timer->isRunning);
  Steps(2 * kSecond);
  timer->gameObject()->SetActive(true);
  Steps(2 * kSecond);
  EXPECT_EQ(timer->timeValue, 10);
  EXPECT_FALSE(timer->isRunning);
}

TEST_F(TimerTextTest, CountUpWithRunOnStartTicksFromItsStart) {
  GameObject* o = world.CreateUIObject("Stopwatch");
  Text* t = o->AddComponent<Text>();
  auto* up = o->AddComponent<TimerText>();
  // Set before the step that starts the component. `countUp` is left at its default here, and 58
  // plus two ticks also checks the carry into minutes.
  up->runOnStart = true;
  up->timeValue = 58;
  Steps(1);
  EXPECT_EQ(t->text, "00:58");
  EXPECT_TRUE(up->isRunning);
  Steps(2 * kSecond);
  EXPECT_EQ(t->text, "01:00");
}

TEST_F(TimerTextTest, SetTimeClampsNegativeAndAddTimeSaturates) {
  timer->SetTime(-5);
  EXPECT_EQ(timer->timeValue, 0);
  EXPECT_EQ(text->text, "00:00");
  timer->SetTime(2'000'000'000);
  // The sum of 4,000,000,000 does not fit an int, so the value stops at the largest one instead of
  // wrapping to a negative time.
  timer->AddTime(2'000'000'000);
  EXPECT_EQ(timer->timeValue, 2147483647);
}

}  // namespace
}  // namespace tesserae
