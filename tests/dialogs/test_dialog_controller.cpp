/*
 * Checks how the controller keeps its stack of open dialogs, using the templates and overlay of
 * the real set-up. GetDialog makes a copy, ShowDialog places it by the chosen option, and closing
 * the top one brings back the one below. The opened event is raised for each dialog shown or
 * brought back, the closed event only when the stack runs empty. The stack changes as the top
 * dialog starts to hide, while its object lives on until the animation ends, so many tests check
 * once right after a close and again half a second later.
 */
#include "dialogs/dialog_controller.h"

#include <gtest/gtest.h>

#include "app/dialog_builder.h"
#include "audio/sound.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_overlay.h"
#include "dialogs/yes_no_dialog.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

using enum DialogShow;

// The scene's real dialog set-up: controller, templates and overlay, plus a sound
// player so the buttons' clicks can be heard.
class DialogControllerTest : public ::testing::Test {
 protected:
  DialogControllerTest() {
    setup = DialogBuilder::SetUp(w());
    c = setup.controller;
    c->onDialogsOpened.AddListener([this] { ++opened; });
    c->onDialogsClosed.AddListener([this] { ++closed; });
    GameObject* s = w().CreateObject("Sound");
    auto* source = s->AddComponent<AudioSource>();
    sound = s->AddComponent<Sound>();
    sound->audioSource = source;
    // The samples are all zero, so it is silent; the name is what Clicks looks for in the list of
    // plays.
    sound->buttonClips = {std::make_shared<AudioClip>(AudioClip{"click", 44100, std::vector<int16_t>(4410)})};
    hw.Frames(1);
  }

  World& w() { return hw.world(); }
  // Shown, with its show animation over.
  Dialog* Open(DialogType type, DialogShow option = STACK) {
    Dialog* d = c->GetDialog(type);
    c->ShowDialog(d, option);
    // Long enough for the show animation to end; a dialog closed earlier would go without its
    // hiding animation.
    hw.Seconds(0.5);
    return d;
  }
  size_t Dialogs() { return w().FindObjectsOfType<Dialog>(true).size(); }
  bool OverlayOn() { return setup.overlay->overlay->enabled(); }
  int Clicks() {
    // Counts all plays since the test began, so callers compare the number before and after a tap.
    int n = 0;
    for (auto& p : hw.platform().audio().plays) n += p.clip == "click";
    return n;
  }
  // A tap in the middle of a named object of `dialog`.
  void TapOn(Dialog* dialog, const std::string& name) {
    GameObject* o = dialog->gameObject()->Find(name);
    // A failure here leaves only this helper, not the test that called it.
    ASSERT_NE(o, nullptr) << name;
    Rect r = o->transform().WorldRect();
    // The rect's y runs up from the bottom of the screen, the tap's down from the top. On a screen
    // 1000 high, a button at y 400 with height 100 has its middle at 450 and is tapped at 550.
    hw.Tap(r.x + r.width / 2, static_cast<float>(w().screen.height) - (r.y + r.height / 2));
  }

  testing::HeadlessWorld hw;
  DialogSetup setup;
  DialogController* c = nullptr;
  Sound* sound = nullptr;
  int opened = 0, closed = 0;
};

TEST_F(DialogControllerTest, TheIntFormWhileADialogIsOpenDestroysTheNewCopyAndRaisesNothing) {
  Dialog* a = Open(DialogType::Ok);
  ASSERT_EQ(opened, 1);
  // This form takes no option and behaves like DONT_SHOW_IF_OTHERS_SHOWING: the copy is made, then
  // given up because another dialog is open.
  c->ShowDialog(static_cast<int>(DialogType::YesNo));
  EXPECT_EQ(c->current, a);
  EXPECT_EQ(c->dialogs.size(), 1u);
  EXPECT_EQ(opened, 1);
  // The refused copy is freed as the frame ends, so it is counted only afterwards.
  hw.Frames(1);
  EXPECT_EQ(Dialogs(), 1u);
  EXPECT_EQ(w().Find("YesNoDialog"), nullptr) << "never visible";

  // With nothing open the int form shows the dialog.
  c->CloseCurrentDialog();
  hw.Seconds(0.5);
  c->ShowDialog(static_cast<int>(DialogType::YesNo));
  EXPECT_TRUE(c->IsDialogShowing(DialogType::YesNo));
}

TEST_F(DialogControllerTest, StackHidesTheDialogBelowAndBringsItBackWhenTheTopCloses) {
  Dialog* a = Open(DialogType::Ok);
  Dialog* b = Open(DialogType::YesNo, STACK);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_FALSE(a->IsShowing());
  EXPECT_EQ(c->current, b);
  // Listed from the bottom of the stack to the top.
  EXPECT_EQ(c->OpenDialogNames(), (std::vector<std::string>{"Ok", "YesNo"}));
  EXPECT_EQ(opened, 2);

  c->CloseCurrentDialog();
  // The lower dialog is back at once, while the closed one is still playing its hiding animation.
  EXPECT_EQ(c->current, a);
  EXPECT_TRUE(a->gameObject()->activeSelf());
  EXPECT_TRUE(a->IsShowing());
  EXPECT_EQ(opened, 3) << "raised again for the dialog brought back";
  // The stack never ran empty, so the overlay has no reason to switch off.
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(OverlayOn());
  hw.Seconds(0.5);
  EXPECT_EQ(Dialogs(), 1u);

  c->CloseCurrentDialog();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(c->dialogs.empty());
  EXPECT_FALSE(OverlayOn());
  hw.Seconds(0.5);
  EXPECT_EQ(Dialogs(), 0u);
  // The end of the hiding animation must not raise the event a second time.
  EXPECT_EQ(closed, 1);
}

TEST_F(DialogControllerTest, OverCurrentLeavesTheDialogBelowVisibleAndReShowsItAfterwards) {
  Dialog* a = Open(DialogType::Ok);
  Dialog* b = Open(DialogType::YesNo, OVER_CURRENT);
  EXPECT_TRUE(a->gameObject()->activeInHierarchy());
  // Unlike with STACK, the lower dialog keeps its showing state, so bringing it back is a second
  // Show on a visible dialog.
  EXPECT_TRUE(a->IsShowing());
  EXPECT_EQ(c->current, b);
  EXPECT_EQ(c->dialogs.size(), 2u);

  c->CloseCurrentDialog();
  EXPECT_EQ(c->current, a);
  EXPECT_EQ(opened, 3);
  // Set but not yet used: the animator takes it up in the next frame.
  EXPECT_TRUE(a->anim->IsTriggerSet("show"));
  hw.Frames(1);
  EXPECT_EQ(a->anim->GetCurrentStateName(), "Show") << "its show animation replays";
}

TEST_F(DialogControllerTest, ALowerDialogClosedByItsOwnButtonLeavesTheStackWhenItIsGone) {
  Dialog* a = Open(DialogType::Ok);
  Dialog* b = Open(DialogType::Win, OVER_CURRENT);
  // The top dialog covers it, so the click comes straight from its button.
  a->gameObject()->Find("OkButton")->GetComponent<Button>()->onClick.Invoke();
  EXPECT_EQ(c->current, b) << "the top one stays current";
  hw.Seconds(0.5);
  // Checked only after the wait, since a lower dialog stays in the list until its object is gone.
  EXPECT_EQ(c->dialogs, (std::vector<Dialog*>{b}));
  c->CloseCurrentDialog();
  // One event for two closed dialogs: the lower one left while the stack still held another.
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(c->IsDialogShowing());
}

TEST_F(DialogControllerTest, ReplaceCurrentClosesItAndOpensTheNewOneOverTheOneBelow) {
  Dialog* a = Open(DialogType::Ok);
  Dialog* b = Open(DialogType::Win, STACK);
  Dialog* d = Open(DialogType::YesNo, REPLACE_CURRENT);
  EXPECT_EQ(c->current, d);
  // Closing the replaced dialog brought the lower one back first; the new one was then put over
  // it, so the stack is two deep, not three.
  EXPECT_EQ(c->dialogs, (std::vector<Dialog*>{a, d}));
  EXPECT_TRUE(a->gameObject()->activeSelf()) << "shown again at once, under the new one";
  EXPECT_EQ(Dialogs(), 2u) << "the replaced one has hidden and gone";
  (void)b;

  // Alone, the replaced dialog empties the stack for a moment.
  c->CloseCurrentDialog();
  // The first close brought the lower dialog back; this one takes that dialog and empties the
  // stack.
  c->CloseCurrentDialog();
  hw.Seconds(0.5);
  // Drops the event from clearing up, so that only the replacement is counted.
  closed = 0;
  Open(DialogType::Ok);
  Dialog* e = Open(DialogType::YesNo, REPLACE_CURRENT);
  // Raised between the old dialog and the new, which switches the overlay off and then on again.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(c->dialogs, (std::vector<Dialog*>{e}));
  EXPECT_TRUE(OverlayOn());
}

TEST_F(DialogControllerTest, DontShowIfOthersShowingOnlyShowsWhenNothingIsOpen) {
  Dialog* a = Open(DialogType::Ok, DONT_SHOW_IF_OTHERS_SHOWING);
  EXPECT_EQ(c->current, a);
  Dialog* b = c->GetDialog(DialogType::Settings);
  c->ShowDialog(b, DONT_SHOW_IF_OTHERS_SHOWING);
  // Only marked at this point; the object can be read until the frame ends.
  EXPECT_TRUE(b->gameObject()->destroyed());
  EXPECT_EQ(c->current, a);
  EXPECT_EQ(opened, 1);
}

TEST_F(DialogControllerTest, CloseDialogOfAnotherKindDoesNothingEvenIfItLiesLower) {
  Dialog* a = Open(DialogType::Ok);
  Dialog* b = Open(DialogType::YesNo, STACK);
  c->CloseDialog(DialogType::Ok);
  EXPECT_TRUE(b->IsShowing());
  EXPECT_EQ(c->dialogs, (std::vector<Dialog*>{a, b}));
  // It is still on the stack, but hidden under the top one, and that doesn't count as showing.
  EXPECT_FALSE(c->IsDialogShowing(DialogType::Ok));
  c->CloseDialog(DialogType::YesNo);
  EXPECT_EQ(c->current, a);
}

TEST_F(DialogControllerTest, IsDialogShowingTurnsFalseAsTheLastDialogStartsToHide) {
  Dialog* a = Open(DialogType::Ok);
  EXPECT_TRUE(c->IsDialogShowing());
  EXPECT_TRUE(c->IsDialogShowing(DialogType::Ok));
  EXPECT_FALSE(c->IsDialogShowing(DialogType::Win));
  c->CloseCurrentDialog();
  // Lets the animator take up the hide trigger, so the checks below fall in the middle of the
  // hiding animation.
  hw.Frames(1);
  ASSERT_EQ(a->anim->GetCurrentStateName(), "Hide");
  EXPECT_EQ(Dialogs(), 1u);
  EXPECT_FALSE(c->IsDialogShowing());
  EXPECT_FALSE(c->IsDialogShowing(DialogType::Ok));
}

TEST_F(DialogControllerTest, EscapeClosesOnlyTheTopDialogOnce) {
  Dialog* a = Open(DialogType::Ok);
  Dialog* b = Open(DialogType::Win, OVER_CURRENT);
  hw.Key(KeyCode::Escape);
  EXPECT_FALSE(b->IsShowing());
  EXPECT_EQ(c->current, a);
  EXPECT_TRUE(a->IsShowing()) << "the visible dialog below stays";
  // The lower dialog keeps the stack from being empty.
  EXPECT_EQ(closed, 0);
}

TEST_F(DialogControllerTest, EscapeDoesNotAlsoCloseTheDialogItBringsBack) {
  // The top dialog is the older object, so the one brought back updates after it in
  // that same frame.
  Dialog* top = c->GetDialog(DialogType::YesNo);
  // Created after `top`, though it ends up beneath it.
  Dialog* below = Open(DialogType::Ok);
  c->ShowDialog(top, STACK);
  hw.Seconds(0.5);
  // Both dialogs update during this one press: the top one closes and brings the other back, which
  // then sees the same key and must ignore it.
  hw.Key(KeyCode::Escape);
  EXPECT_EQ(c->current, below);
  EXPECT_TRUE(below->IsShowing());
  EXPECT_EQ(closed, 0);
  hw.Seconds(0.5);
  // A fresh press does close it, so the first one was ignored for its own frame only.
  hw.Key(KeyCode::Escape);
  EXPECT_EQ(closed, 1);
}

TEST_F(DialogControllerTest, YesNoDialogReportsTheAnswerClicksAndCloses) {
  for (const char* answer : {"YesButton", "NoButton"}) {
    SCOPED_TRACE(answer);
    int yes = 0, no = 0;
    // The answers refer to counters local to this pass of the loop, so the dialog has to be gone
    // before the pass ends, as the last check makes sure.
    c->ShowYesNoDialog(
        "Delete?", "This cannot be undone.", [&] { ++yes; }, [&] { ++no; }, STACK);
    auto* d = dynamic_cast<YesNoDialog*>(c->current);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title->text, "Delete?");
    EXPECT_EQ(d->message->text, "This cannot be undone.");
    hw.Seconds(0.5);
    int clicks = Clicks();
    TapOn(d, answer);
    EXPECT_EQ(yes, answer == std::string("YesButton") ? 1 : 0);
    EXPECT_EQ(no, answer == std::string("NoButton") ? 1 : 0);
    // Exactly one more: the tap must not sound twice.
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_FALSE(c->IsDialogShowing());
    hw.Seconds(0.5);
    EXPECT_EQ(Dialogs(), 0u);
  }
  // Empty listeners are fine.
  c->ShowYesNoDialog("Q", "", nullptr, nullptr, STACK);
  hw.Seconds(0.5);
  TapOn(c->current, "YesButton");
  EXPECT_FALSE(c->IsDialogShowing());
}

TEST_F(DialogControllerTest, AKindWithoutATemplateIsLoggedAndShowsNothing) {
  // The captured log is shared by all tests, so older messages are dropped first.
  Log::ClearCaptured();
  c->ShowDialog(DialogType::Pause, STACK);
  // A number beyond the templates must be turned away too, not used as an index.
  c->ShowDialog(99);
  EXPECT_TRUE(Log::Contains("no template for dialog Pause"));
  EXPECT_FALSE(c->IsDialogShowing());
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(Dialogs(), 0u);
}

TEST_F(DialogControllerTest, TheSettingsDialogsAdsButtonCallsTheHookBoundLater) {
  int calls = 0;
  Dialog* d = Open(DialogType::Settings);
  // Bound after the dialog was built, so the button has to look the hook up when clicked; a copy
  // taken earlier would be empty.
  setup.templates->onAdsSettings = [&] { ++calls; };
  TapOn(d, "AdsSettingsButton");
  EXPECT_EQ(calls, 1);
  TapOn(d, "CloseButton");
  EXPECT_FALSE(c->IsDialogShowing());
}

TEST_F(DialogControllerTest, QuitGameYesQuitsTheApp) {
  Dialog* d = Open(DialogType::QuitGame);
  TapOn(d, "YesButton");
  // Yes only sets a flag, which lets the test process carry on.
  EXPECT_TRUE(w().application.quitRequested);
}

}  // namespace
}  // namespace tesserae
