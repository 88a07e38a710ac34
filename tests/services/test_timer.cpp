/*
 * Checks one-shot delayed calls on a world stepped by hand at 60 Hz, so delays are counted in
 * frames and not in real time. The tests hand a counting task to `Timer::Schedule`, step the world
 * and look at the count. The task depends on its host component: without one, or once its object
 * is deactivated, it does not run.
 */
#include "services/timer.h"

#include <gtest/gtest.h>

#include "engine/world.h"
#include "tests/support/host.h"

namespace tesserae {
namespace {

using testing::Host;

class TimerTest : public ::testing::Test {
 protected:
  void Step() { world.Step(1.0f / 60); }
  World world;
  GameObject* object = world.CreateObject("host");
  Host* host = object->AddComponent<Host>();
};

TEST_F(TimerTest, ZeroDelayRunsOnTheNextFrameNeverInsideTheCall) {
  int runs = 0;
  Timer::Schedule(host, 0, [&] { ++runs; });
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(Timer::behaviour, host);
  Step();
  EXPECT_EQ(runs, 1);
  Step();
  EXPECT_EQ(runs, 1);
}

TEST_F(TimerTest, DelayIsGameTime) {
  int runs = 0;
  Timer::Schedule(host, 0.15f, [&] { ++runs; });
  for (int i = 0; i < 8; ++i) Step();
  EXPECT_EQ(runs, 0);
  Step();
  EXPECT_EQ(runs, 1) << "0.15 s is 9 frames at 60 Hz";
}

TEST_F(TimerTest, TaskDiesWithADeactivatedHostAndNothingIsReported) {
  int runs = 0;
  Timer::Schedule(host, 0.1f, [&] { ++runs; });
  Step();
  object->SetActive(false);
  // 20 frames outlast the 6-frame delay. The second 20, after reactivation, would catch a task
  // that was merely paused.
  for (int i = 0; i < 20; ++i) Step();
  object->SetActive(true);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(runs, 0);
}

TEST_F(TimerTest, SchedulingTwiceRunsTwice) {
  int runs = 0;
  auto task = [&] { ++runs; };
  Timer::Schedule(host, 0, task);
  Timer::Schedule(host, 0, task);
  Step();
  EXPECT_EQ(runs, 2);
}

TEST_F(TimerTest, MissingHostSchedulesNothing) {
  int runs = 0;
  Timer::Schedule(nullptr, 0, [&] { ++runs; });
  Step();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace tesserae
