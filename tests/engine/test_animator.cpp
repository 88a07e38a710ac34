/*
 * Checks how an Animator moves between named states, by timed next states, by triggers and bools,
 * and by direct Play calls. The fixture builds a small dialog-like graph and steps the world once,
 * so each test begins with a started animator in Idle. Most tests then set a parameter and step
 * the world in frames of kDt; those that need longer or exact times call Evaluate themselves.
 * Entry callbacks append to a shared list, and log messages are captured so that bad names can be
 * checked.
 */
#include "engine/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"
#include "tests/support/frame_step.h"

namespace tesserae {
namespace {

using testing::kDt;

// Shaped like the game's dialogs: Idle, "show" plays Show then back to Idle, "hide"
// plays Hide and stays there.
class AnimatorTest : public ::testing::Test {
 protected:
  // Echo is off because one test provokes errors on purpose, and the capture is emptied so that
  // Log::Contains cannot match a message from an earlier test.
  AnimatorTest() {
    Log::SetEcho(false);
    Log::ClearCaptured();
    object = w.CreateObject("Dialog");
    anim = object->AddComponent<Animator>();
    anim->AddState("Idle", 0);
    anim->AddState("Show", 0.5f, "Idle", [this] { entered.push_back("Show"); });
    anim->AddState("Hide", 0.25f, {}, [this] { entered.push_back("Hide"); });
    anim->AddTransition("Idle", "Show", "show");
    anim->AddTransition("Idle", "Hide", "hide");
    w.Step(kDt);  // started
  }
  // Echo is a global switch, so it is turned back on for the tests that follow.
  ~AnimatorTest() override { Log::SetEcho(true); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) w.Step(kDt);
  }
  World w;
  GameObject* object;
  Animator* anim;
  std::vector<std::string> entered;
};

TEST_F(AnimatorTest, TriggerChangesTheStateInTheSameFrameAndIsConsumed) {
  EXPECT_TRUE(anim->IsName("Idle"));
  anim->SetTrigger("show");
  w.Step(kDt);
  EXPECT_EQ(anim->GetCurrentStateName(), "Show");
  EXPECT_FALSE(anim->IsTriggerSet("show"));
  EXPECT_EQ(entered, (std::vector<std::string>{"Show"}));
  // The frame that takes the transition also advances the new state, so one step already shows
  // 1/60 of a second out of 0.5.
  EXPECT_NEAR(anim->normalizedTime(), kDt / 0.5f, 1e-6);
}

TEST_F(AnimatorTest, AStateWithANextStateMovesOnWhenItsDurationIsOver) {
  anim->SetTrigger("show");
  Steps(15);
  EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-5);
  // With the 15 steps before, this makes 29 frames, one short of the end of Show.
  Steps(14);
  EXPECT_TRUE(anim->IsName("Show"));
  w.Step(kDt);  // 30 frames of 1/60 s: 0.5 s exactly
  EXPECT_TRUE(anim->IsName("Idle"));

  anim->Play("Hide");  // no next state: stays, and its time keeps running past 1
  Steps(30);
  EXPECT_TRUE(anim->IsName("Hide"));
  // 30 frames are 0.5 s in a state of 0.25 s, hence 2.
  EXPECT_NEAR(anim->normalizedTime(), 2, 1e-4);
}

TEST_F(AnimatorTest, LongFramesCarryTheSurplusThroughAChain) {
  anim->AddState("A", 0.5f, "B");
  anim->AddState("B", 0.5f, "C");
  anim->AddState("C", 1);
  anim->Play("A");
  anim->Evaluate(0.4f);
  anim->Evaluate(0.4f);
  EXPECT_TRUE(anim->IsName("B"));
  // 0.4 + 0.4 = 0.8 s, of which A uses 0.5 and B gets 0.3. The next call brings B to 1.3 s, so C
  // starts with 0.8.
  EXPECT_NEAR(anim->timeInState(), 0.3, 1e-6);
  anim->Evaluate(1.0f);  // through the rest of B and into C
  EXPECT_TRUE(anim->IsName("C"));
  EXPECT_NEAR(anim->timeInState(), 0.8, 1e-6);
}

TEST_F(AnimatorTest, ATriggerNoTransitionCanUseStaysSetUntilOneCanOrItIsReset) {
  // The fixture gives Hide no transition out, so nothing there can use the trigger.
  anim->Play("Hide");
  anim->SetTrigger("show");
  Steps(3);
  EXPECT_TRUE(anim->IsName("Hide"));
  EXPECT_TRUE(anim->IsTriggerSet("show"));
  anim->Play("Idle");
  w.Step(kDt);
  EXPECT_TRUE(anim->IsName("Show"));  // the old trigger fires as soon as it can

  anim->Play("Hide");
  anim->SetTrigger("show");
  anim->ResetTrigger("show");
  anim->Play("Idle");
  w.Step(kDt);
  EXPECT_TRUE(anim->IsName("Idle"));
}

TEST_F(AnimatorTest, BoolConditionsFireWhileTheValueMatches) {
  Animator* toast = w.CreateObject("Toast")->AddComponent<Animator>();
  toast->AddState("Hidden", 0);
  toast->AddState("Shown", 0.3f);
  // The last argument is the value the bool must have. Unlike a trigger, a bool is not used up, so
  // the way back needs its own transition on false.
  toast->AddTransition("Hidden", "Shown", "show", true);
  toast->AddTransition("Shown", "Hidden", "show", false);
  w.Step(kDt);
  EXPECT_TRUE(toast->IsName("Hidden"));
  toast->SetBool("show", true);
  EXPECT_TRUE(toast->GetBool("show"));
  Steps(5);
  EXPECT_TRUE(toast->IsName("Shown"));  // stays: nothing loops back while true
  toast->SetBool("show", false);
  w.Step(kDt);
  EXPECT_TRUE(toast->IsName("Hidden"));
  EXPECT_FALSE(toast->GetBool("never set"));
}

TEST_F(AnimatorTest, AnyStateTransitionsWinAndNeverReenterTheCurrentState) {
  anim->AddState("Out", 0);
  anim->AddTransition(Animator::kAnyState, "Out", "fade_out");
  anim->SetTrigger("show");
  anim->SetTrigger("fade_out");
  w.Step(kDt);
  EXPECT_TRUE(anim->IsName("Out"));  // checked before Idle's own transitions
  // Only the trigger of the transition taken is consumed. Out has no way to Show, so this one
  // would wait until it is reset.
  EXPECT_TRUE(anim->IsTriggerSet("show"));
  anim->ResetTrigger("show");
  anim->SetTrigger("fade_out");
  Steps(2);
  EXPECT_TRUE(anim->IsName("Out"));
  EXPECT_TRUE(anim->IsTriggerSet("fade_out"));  // not used up by a self-transition
}

TEST_F(AnimatorTest, ReenablingStartsOverFromTheDefaultStateWithClearedParameters) {
  anim->SetTrigger("show");
  w.Step(kDt);
  anim->SetBool("flag", true);
  anim->SetTrigger("hide");
  // No frame is stepped between the two calls, so the reset has to happen on disabling or enabling
  // itself and not in a later update.
  object->SetActive(false);  // hidden halfway through Show
  object->SetActive(true);
  EXPECT_TRUE(anim->IsName("Idle"));
  EXPECT_FALSE(anim->IsTriggerSet("hide"));
  EXPECT_FALSE(anim->GetBool("flag"));

  anim->keepStateOnDisable = true;
  anim->Play("Hide");
  // Switches the component alone this time, with the object left active.
  anim->SetEnabled(false);
  anim->SetEnabled(true);
  EXPECT_TRUE(anim->IsName("Hide"));
}

TEST_F(AnimatorTest, UnknownNamesAreLoggedAndChangeNothing) {
  anim->Play("Missing");
  EXPECT_TRUE(anim->IsName("Idle"));
  anim->AddTransition("Idle", "Nowhere", "go");
  anim->SetTrigger("go");
  w.Step(kDt);
  EXPECT_TRUE(anim->IsName("Idle"));
  EXPECT_TRUE(Log::Contains("Missing"));
  EXPECT_TRUE(Log::Contains("Nowhere"));
  // An animator without states has an empty current name, yet IsName must not take that for a
  // match, and Evaluate must cope with having no state to advance.
  Animator* empty = w.CreateObject("Empty")->AddComponent<Animator>();
  EXPECT_EQ(empty->GetCurrentStateName(), "");
  EXPECT_FALSE(empty->IsName(""));
  empty->Evaluate(1);
}

}  // namespace
}  // namespace tesserae
