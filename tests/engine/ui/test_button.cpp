/*
 * Plays mouse input through a World and checks when a Button clicks, how it tints its graphic and
 * how it gives way to a scroll view. The fixture's helpers queue one event and run one frame each,
 * so moving, pressing and releasing land in separate frames, as the press and drag checks need.
 * Buttons from MakeButton share one click counter, so a test sees a click on whichever of them
 * took it. The last test covers the UIEvent listener list alone, without a world.
 */
#include "engine/ui/button.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/world.h"

namespace tesserae {
namespace {

constexpr float kDt = 1 / 60.f;

class ButtonTest : public ::testing::Test {
 protected:
  ButtonTest() {
    root = w.CreateUIObject("Canvas");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
  }
  // A 200 × 100 button centred at `centre` (canvas = screen pixels at 1080 × 1920).
  Button* MakeButton(GameObject* parent, Vec2 centre) {
    GameObject* o = w.CreateUIObject("Button", parent);
    o->transform().sizeDelta = {200, 100};
    o->transform().SetPosition({centre.x, centre.y, 0});
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    b->onClick.AddListener([this] { ++clicks; });
    return b;
  }
  void Move(Vec2 p) {
    w.input.QueueMouseMove(p);
    w.Step(kDt);
  }
  void Press(bool down) {
    w.input.QueueMouseButton(0, down);
    w.Step(kDt);
  }
  // The move comes first and gets its own frame, so the pointer is already over the target when
  // the press arrives.
  void Tap(Vec2 p) {
    Move(p);
    Press(true);
    Press(false);
  }
  World w;
  GameObject* root;
  int clicks = 0;
};

TEST_F(ButtonTest, PressAndReleaseOnItClicksOnceAndTintsWhilePressed) {
  Button* b = MakeButton(root, {540, 960});
  Image* image = b->gameObject()->GetComponent<Image>();
  // The test never assigns the target graphic; the button takes the Image on its own object.
  EXPECT_EQ(b->targetGraphic, image);
  Move({540, 960});
  Press(true);
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(image->tint, b->colors.pressedColor);
  EXPECT_EQ(clicks, 0);
  Press(false);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(image->tint, b->colors.normalColor);
  EXPECT_EQ(image->color, Color::White());  // the tint never writes the colour
}

TEST_F(ButtonTest, ReleasingOffTheButtonDoesNotClick) {
  MakeButton(root, {540, 960});
  Move({540, 960});
  Press(true);
  Move({540, 1200});  // off the button; nothing above it takes drags
  Press(false);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, NonInteractableButtonsNeverClickAndShowTheDisabledTint) {
  Button* own = MakeButton(root, {300, 500});
  own->interactable = false;

  GameObject* panel = w.CreateUIObject("Panel", root);
  panel->transform().Stretch();
  // The group blocks the buttons below it without touching their own flag, which is why switching
  // only the group back on is enough for a click at the end.
  panel->AddComponent<CanvasGroup>()->interactable = false;
  Button* grouped = MakeButton(panel, {700, 500});

  for (Button* b : {own, grouped}) {
    Vec3 p = b->transform().position();
    Tap({p.x, p.y});
    EXPECT_FALSE(b->IsInteractable());
    EXPECT_EQ(b->targetGraphic->tint, b->colors.disabledColor);
    EXPECT_FLOAT_EQ(b->targetGraphic->tint.a, 0.5f);
  }
  EXPECT_EQ(clicks, 0);

  grouped->gameObject()->parent()->GetComponent<CanvasGroup>()->interactable = true;
  Tap({700, 500});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ADragStartedOnAButtonInAScrollViewScrollsInsteadOfClicking) {
  GameObject* view = w.CreateUIObject("Scroll", root);
  view->transform().sizeDelta = {1000, 400};
  view->transform().SetPosition({540, 960, 0});
  view->AddComponent<Image>();
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->vertical = false;
  scroll->inertia = false;  // so the content stays where the finger left it
  GameObject* content = w.CreateUIObject("Content", view);
  Transform& ct = content->transform();
  // Pinned to the middle of the view's left edge, so an x of 0 shows the content's left end.
  ct.anchorMin = ct.anchorMax = ct.pivot = {0, 0.5f};
  ct.sizeDelta = {3000, 400};
  scroll->content = &ct;
  Button* b = MakeButton(content, {540, 960});

  Move({540, 960});
  Press(true);
  EXPECT_TRUE(b->isPressed());
  Move({520, 960});  // past the 10 px threshold: the drag begins here
  Move({470, 960});
  Press(false);

  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(b->targetGraphic->tint, b->colors.normalColor);
  // The drag begins at x 520, 20 px from the press, and those 20 px are not applied. Only the next
  // move counts: 470 - 520 = -50.
  EXPECT_NEAR(ct.anchoredPosition.x, -50, 1e-3);  // moved from where the drag began
}

TEST_F(ButtonTest, ClickOnADisabledComponentOrInactiveObjectDoesNothing) {
  Button* b = MakeButton(root, {540, 960});
  PointerEventData e;
  b->SetEnabled(false);
  // Called directly, bypassing the pointer dispatch, so the refusal has to come from the button
  // itself.
  b->OnPointerClick(e);
  b->SetEnabled(true);
  b->gameObject()->SetActive(false);
  b->OnPointerClick(e);
  EXPECT_EQ(clicks, 0);
}

TEST(UIEvent, ListenersRunInOrderAndMayClearTheListWhileRunning) {
  UIEvent<int> event;
  std::vector<int> calls;
  event.AddListener([&](int v) { calls.push_back(v); });
  int second = event.AddListener([&](int v) {
    calls.push_back(v * 10);
    // Clears the list while one of its own callbacks is executing, which the event has to survive.
    event.RemoveAllListeners();
  });
  event.AddListener([&](int v) { calls.push_back(v * 100); });
  // A null listener is refused: it gets id 0 and does not count, so the total stays at 3.
  EXPECT_EQ(event.AddListener(nullptr), 0);
  EXPECT_EQ(event.listenerCount(), 3);

  event.Invoke(2);  // the call in progress still reaches every listener it started with
  EXPECT_EQ(calls, (std::vector<int>{2, 20, 200}));
  event.Invoke(3);
  EXPECT_EQ(calls.size(), 3u);

  int id = event.AddListener([&](int v) { calls.push_back(v); });
  // Ids do not restart after the list is cleared, so an id kept from before cannot remove a newer
  // listener by mistake.
  EXPECT_GT(id, second);
  event.RemoveListener(id);
  event.Invoke(4);
  EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
}  // namespace tesserae
