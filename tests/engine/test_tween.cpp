/*
 * Drives tweens through a world stepped by hand, and touch and mouse input through frames begun by
 * hand, so no real clock or device is involved. A tween moves on when its world steps, reports
 * values through a callback or moves its object, and leaves the list when it ends or its host is
 * gone. Input events wait in a queue until BeginFrame turns them into the state that the getters
 * show for that frame.
 */
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/world.h"

namespace tesserae {
namespace {

TEST(TweenTest, EaseOutSineByDefaultAndExactEnd) {
  World w;
  GameObject* host = w.CreateObject("h");
  std::vector<float> values;
  bool done = false;
  w.tweens().ValueTo(host, 4, 1, 0.3f, [&](float v) { values.push_back(v); }, {.onComplete = [&] { done = true; }});
  // Thirty steps are more than the tween needs: 0.3 s × 60 = 18 calls. The other 12 show that the
  // callback stops at the end.
  for (int i = 0; i < 30; ++i) w.Step(1.0f / 60);
  ASSERT_EQ(values.size(), 18u) << "0.3 s at 60 Hz";
  // Progress after one step is 1 / 18. The ease gives sin(5°) = 0.087, so the first value is about
  // 4 - 3 × 0.087 = 3.74.
  float t = 1.0f / 60 / 0.3f;
  EXPECT_NEAR(values[0], 4 + (1 - 4) * std::sin(t * std::numbers::pi_v<float> / 2), 1e-5);
  // Exact equality, not a near match: the last call has to deliver the target itself, so that no
  // rounding error stays behind.
  EXPECT_EQ(values.back(), 1.0f);
  EXPECT_TRUE(done);
  EXPECT_EQ(w.tweens().count(), 0u);
}

TEST(TweenTest, WaitsWhileTheHostIsInactiveAndEndsWithIt) {
  World w;
  GameObject* host = w.CreateObject("h");
  int calls = 0;
  w.tweens().ValueTo(host, 0, 1, 1, [&](float) { ++calls; });
  w.Step(0.1f);
  host->SetActive(false);
  w.Step(0.1f);
  // Still the one call from the first step: an inactive host pauses its tween without ending it.
  EXPECT_EQ(calls, 1);
  w.Destroy(host);
  // The count is read after another step, by which time the tween of a destroyed host has to be
  // gone.
  w.Step(0.1f);
  EXPECT_EQ(w.tweens().count(), 0u);
}

TEST(TweenTest, NewMoveReplacesTheRunningOne) {
  World w;
  GameObject* o = w.CreateObject("o");
  w.tweens().MoveTo(o, {10, 0, 0}, 1, {.ease = Ease::Linear});
  w.Step(0.5f);
  EXPECT_NEAR(o->transform().position().x, 5, 1e-5);
  // The new move starts where the object is, at x = 5. Half of its 0.5 s later x is 2.5, where the
  // first move would by then be at 7.5.
  w.tweens().MoveTo(o, {0, 0, 0}, 0.5f, {.ease = Ease::Linear});
  w.Step(0.25f);
  EXPECT_NEAR(o->transform().position().x, 2.5, 1e-5);
  w.Step(0.25f);
  // One second has passed in all, when the first move would have reached 10. Ending at exactly
  // zero shows that it no longer writes the position.
  EXPECT_EQ(o->transform().position(), (Vec3{0, 0, 0}));
}

TEST(InputTest, TouchPhasesFollowTheQueuedEvents) {
  Input in;
  in.QueueTouchDown(3, {10, 10});
  in.BeginFrame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  in.QueueTouchMove(3, {14, 13});
  in.BeginFrame();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  // The delta is the way moved since the frame before: (14 - 10, 13 - 10).
  EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vec2{4, 3}));
  // A frame without events turns a held touch Stationary; it does not keep the last phase.
  in.BeginFrame();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  in.QueueTouchUp(3);
  in.BeginFrame();
  // A lifted finger stays listed for one more frame so that game code can see Ended, and is
  // dropped by the next BeginFrame.
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(InputTest, ButtonDownAndUpLastOneFrame) {
  Input in;
  in.QueueMouseButton(0, true);
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  // No event was queued, so the down edge is over while the held state goes on.
  in.BeginFrame();
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  in.QueueMouseButton(0, false);
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_FALSE(in.GetMouseButtonDown(7)) << "out-of-range buttons read as up";
}

}  // namespace
}  // namespace tesserae
