/*
 * Takes single dialogs, and then the overlay that follows the controller, through shows, closes,
 * hides, Escape presses and scene loads in a headless world, frame by frame. The fixture builds
 * each dialog by hand with quarter-second animations and routes its callbacks into counters that
 * outlive it. A dialog pointer is good only until the dialog is destroyed, so checks made after
 * that point read the counters and the number of dialogs left in the world.
 */
#include "dialogs/dialog.h"

#include <gtest/gtest.h>

#include "dialogs/dialog_controller.h"
#include "dialogs/dialog_overlay.h"
#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "services/timer.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

// Fifteen frames of 1/60 s. The closing test counts 1 + 13 + 1 frames against it, so a new length
// needs new frame counts there.
constexpr float kAnimSeconds = 0.25f;

// Counts the closing step an override adds, so "once" can be asserted; the counter
// lives outside because the dialog is freed when it has closed.
class ProbeDialog : public Dialog {
 public:
  // Points at the fixture's counter and isn't owned; null means nothing is counted.
  int* completeClosed = nullptr;
  // The base step runs first and this object's field is read after it, which works because the
  // destruction is only queued, not carried out on the spot.
  void OnDialogCompleteClosed() override {
    Dialog::OnDialogCompleteClosed();
    if (completeClosed) ++*completeClosed;
  }
};

// The defaults give a fully animated dialog. Without `hiding` the animator still has its "Hide"
// state, but the dialog isn't told its name.
struct DialogOptions {
  bool animator = true;
  bool hiding = true;
};

class DialogTest : public ::testing::Test {
 protected:
  World& w() { return hw.world(); }

  // A dialog with the animator shape of the game's templates: "Idle", "Show" back to
  // "Idle", "Hide"; no ad unless a test asks.
  ProbeDialog* Make(DialogOptions o = {}) {
    GameObject* root = w().CreateUIObject("Dialog");
    root->AddComponent<Canvas>();
    if (o.animator) {
      auto* anim = root->AddComponent<Animator>();
      // Added first, so this is the state the animator starts in.
      anim->AddState("Idle", 0);
      anim->AddState("Show", kAnimSeconds, "Idle");
      anim->AddState("Hide", kAnimSeconds);
      anim->AddTransition("Idle", "Show", "show");
      anim->AddTransition("Idle", "Hide", "hide");
    }
    // The dialog must already have its animator when Make returns, before any frame has run, so
    // the Animator goes on the object first.
    auto* d = root->AddComponent<ProbeDialog>();
    if (o.hiding) d->hidingAnimation = "Hide";
    // Keeps Show from starting a delayed request, which would disturb the routine counts.
    d->enableAd = false;
    d->completeClosed = &completeClosed;
    d->onDialogOpened = [this](Dialog*) { ++opened; };
    d->onDialogClosed = [this](Dialog*) { ++closed; };
    // Kept apart from `completeClosed`: this one counts the event's listeners, the other the
    // virtual step.
    d->onDialogCompleteClosed.AddListener([this] { ++completeClosedEvents; });
    return d;
  }
  // The `true` takes in inactive objects, so a hidden dialog still counts as existing.
  size_t Dialogs() { return w().FindObjectsOfType<Dialog>(true).size(); }

  testing::HeadlessWorld hw;
  int opened = 0, closed = 0, completeClosed = 0, completeClosedEvents = 0;
};

TEST_F(DialogTest, ShowPlaysTheShowAnimationAndCloseWaitsForTheHidingOne) {
  ProbeDialog* d = Make();
  EXPECT_EQ(d->anim, d->gameObject()->GetComponent<Animator>()) << "taken from its own object";
  d->Show();
  EXPECT_TRUE(d->IsShowing());
  EXPECT_EQ(opened, 1);
  // Show only sets a trigger; the animator takes it up in the next frame.
  hw.Frames(1);
  EXPECT_EQ(d->anim->GetCurrentStateName(), "Show");
  hw.Seconds(kAnimSeconds);
  // A precondition for what follows: unless the animator is back in "Idle", Close would skip the
  // hiding animation.
  ASSERT_TRUE(d->IsIdle());

  d->Close();
  EXPECT_FALSE(d->IsShowing());
  EXPECT_EQ(closed, 1) << "reported when the close starts";
  hw.Frames(1);
  EXPECT_EQ(d->anim->GetCurrentStateName(), "Hide");
  // Fourteen frames of hiding so far, about 0.233 s, one short of the end.
  hw.Frames(13);
  EXPECT_EQ(Dialogs(), 1u) << "alive for the hiding animation";
  EXPECT_EQ(completeClosedEvents, 0);
  hw.Frames(1);  // 0.25 s
  EXPECT_EQ(Dialogs(), 0u);
  EXPECT_EQ(completeClosedEvents, 1);
  EXPECT_EQ(completeClosed, 1);
  EXPECT_EQ(closed, 1);
}

TEST_F(DialogTest, CloseSkipsTheHidingAnimationUnlessTheAnimatorIsIdleAndHasOne) {
  struct Case {
    const char* name;
    bool hiding;
    bool waitForIdle;
  };
  for (Case c : {Case{"show still playing", true, false}, Case{"no hiding animation", false, true}}) {
    SCOPED_TRACE(c.name);
    completeClosed = completeClosedEvents = closed = 0;
    ProbeDialog* d = Make({.animator = true, .hiding = c.hiding});
    d->Show();
    // Two frames are 0.033 s, still inside the show animation; twenty are 0.333 s, past its 0.25 s
    // and back in "Idle".
    hw.Frames(c.waitForIdle ? 20 : 2);
    // The closed report comes after the destruction was queued.
    d->onDialogClosed = [this](Dialog*) {
      // The reverse of an animated close, where the closed report comes first and the complete one
      // follows when the animation is over.
      EXPECT_EQ(completeClosedEvents, 1);
      ++closed;
    };
    d->Close();
    EXPECT_EQ(completeClosedEvents, 1);
    EXPECT_EQ(completeClosed, 1);
    EXPECT_EQ(closed, 1);
    // The dialog can still be read here, since it is freed only as the frame ends.
    EXPECT_FALSE(d->anim->IsTriggerSet("hide"));
    hw.Frames(1);
    EXPECT_EQ(Dialogs(), 0u) << "gone at the end of that frame";
  }
}

TEST_F(DialogTest, WithoutAnIdleAnimatorShowOnlyMakesItVisibleAndCloseDoesNothing) {
  ProbeDialog* d = Make({.animator = false});
  // Starts inactive so that the effect of Show can be seen.
  d->gameObject()->SetActive(false);
  d->Show();
  EXPECT_TRUE(d->gameObject()->activeSelf());
  EXPECT_FALSE(d->IsShowing());
  EXPECT_EQ(opened, 0);
  d->Close();
  hw.Frames(30);
  EXPECT_EQ(Dialogs(), 1u);
  EXPECT_EQ(closed, 0);

  // This one has an animator, but it is in "Hide" rather than "Idle", which counts the same as
  // having none.
  ProbeDialog* busy = Make();
  busy->anim->Play("Hide");
  busy->Show();
  EXPECT_FALSE(busy->IsShowing());
  // A trigger left set would wait in the animator and play the show animation later, when "Idle"
  // came round.
  EXPECT_FALSE(busy->anim->IsTriggerSet("show"));
  EXPECT_EQ(opened, 0);
}

TEST_F(DialogTest, EscapeClosesAShowingDialogOnceEvenWhenPressedAgainWhileItHides) {
  ProbeDialog* d = Make();
  d->Show();
  hw.Seconds(0.5);
  // Key also runs the frame that handles the press, so "Hide" is already the current state below.
  hw.Key(KeyCode::Escape);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(d->anim->GetCurrentStateName(), "Hide");
  hw.Key(KeyCode::Escape);
  EXPECT_EQ(closed, 1);
  hw.Seconds(0.5);
  EXPECT_EQ(Dialogs(), 0u);
  EXPECT_EQ(completeClosed, 1);
}

TEST_F(DialogTest, EscapeLeavesADialogWithoutTheFlagAlone) {
  ProbeDialog* d = Make();
  d->enableEscape = false;
  d->Show();
  hw.Seconds(0.5);
  hw.Key(KeyCode::Escape);
  EXPECT_TRUE(d->IsShowing());
  EXPECT_EQ(closed, 0);
}

TEST_F(DialogTest, HideKeepsTheDialogForALaterShowWithoutReportingAnything) {
  ProbeDialog* d = Make();
  d->Show();
  hw.Seconds(0.5);
  d->Hide();
  EXPECT_FALSE(d->gameObject()->activeSelf());
  EXPECT_FALSE(d->IsShowing());
  hw.Seconds(0.5);
  EXPECT_EQ(Dialogs(), 1u);
  // The sum is zero only if both are, as neither counter goes down.
  EXPECT_EQ(closed + completeClosedEvents, 0);
  d->Show();
  EXPECT_TRUE(d->IsShowing());
  EXPECT_EQ(opened, 2);
  hw.Frames(1);
  EXPECT_EQ(d->anim->GetCurrentStateName(), "Show") << "the show animation plays again";
}

TEST_F(DialogTest, TheAdvertRequestIsA0Point1SecondTaskHostedByTheDialog) {
  ProbeDialog* quiet = Make();
  quiet->Show();
  EXPECT_EQ(w().routineCount(), 0u) << "no request without the advert flag";

  ProbeDialog* d = Make();
  d->enableAd = true;
  d->Show();
  EXPECT_EQ(Timer::behaviour, d);
  EXPECT_EQ(w().routineCount(), 1u);
  // Five frames are 0.083 s, just short; the sixth reaches 0.1 s.
  hw.Frames(5);
  EXPECT_EQ(w().routineCount(), 1u);
  hw.Frames(1);
  EXPECT_EQ(w().routineCount(), 0u) << "ran at 0.1 s";

  d->Show();
  hw.Frames(2);
  d->Hide();
  EXPECT_EQ(w().routineCount(), 0u) << "lapses with the dialog hidden before 0.1 s";
}

// The overlay follows the controller's two events and every scene load.
class DialogOverlayTest : public DialogTest {
 protected:
  DialogOverlayTest() {
    controller = w().CreateObject("DialogController")->AddComponent<DialogController>();
    auto tmpl = [this](World&) -> Dialog* {
      Dialog* d = Make();
      d->enableEscape = true;
      return d;
    };
    // The index is the dialog type, so types 0 and 1 both build a plain test dialog.
    controller->baseDialogs = {tmpl, tmpl};
    GameObject* o = w().CreateUIObject("DialogOverlay");
    o->AddComponent<Canvas>();
    image = o->AddComponent<Image>();
    // Off at the start, so that a test sees the overlay switch it on.
    image->SetEnabled(false);
    overlay = o->AddComponent<DialogOverlay>();
    hw.Frames(1);
  }
  DialogController* controller;
  DialogOverlay* overlay;
  Image* image;
};

TEST_F(DialogOverlayTest, TwoDialogsInTurnSwitchTheOverlayOnAndOffEachTime) {
  EXPECT_EQ(overlay->overlay, image);
  // Type 0 comes back at the end to show that an earlier round leaves nothing behind.
  for (int type : {0, 1, 0}) {
    controller->ShowDialog(type);
    EXPECT_TRUE(image->enabled());
    hw.Seconds(0.5);
    controller->CloseCurrentDialog();
    EXPECT_FALSE(image->enabled()) << "off as the last dialog starts to hide";
    hw.Seconds(0.5);
  }
}

TEST_F(DialogOverlayTest, ASceneLoadAlwaysLeavesItOff) {
  // Without this the load would destroy the overlay, and `image` with it, before the checks.
  w().DontDestroyOnLoad(overlay->gameObject());
  w().RegisterScene(1, "next", [](World&) {});
  controller->ShowDialog(0);
  ASSERT_TRUE(image->enabled());
  w().LoadScene(1);
  EXPECT_FALSE(image->enabled());

  // A disabled overlay stops listening, and listens again once enabled.
  image->SetEnabled(true);
  overlay->SetEnabled(false);
  w().LoadScene(1);
  // Still on, because nobody turned it off: the disabled overlay didn't hear the load.
  EXPECT_TRUE(image->enabled());
  overlay->SetEnabled(true);
  w().LoadScene(1);
  EXPECT_FALSE(image->enabled());
}

TEST_F(DialogOverlayTest, TheOverlayGoingAwayUnsubscribes) {
  EXPECT_EQ(controller->onDialogsOpened.listenerCount(), 1);
  w().Destroy(overlay->gameObject());
  // Destroy takes effect at the end of a frame, so the listener counts are read after one.
  hw.Frames(1);
  EXPECT_EQ(controller->onDialogsOpened.listenerCount(), 0);
  EXPECT_EQ(controller->onDialogsClosed.listenerCount(), 0);
  controller->ShowDialog(0);  // nothing left to call into
  hw.Frames(1);
}

}  // namespace
}  // namespace tesserae
