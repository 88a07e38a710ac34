#include "engine/ui/button.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rounded_rect.h"
#include "engine/ui/scroll_rect.h"
#include "engine/world.h"
#include "tests/support/frame_step.h"

namespace tesserae {
namespace {

using testing::kDt;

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

// The raised, pressed and flat reliefs of one rounded rectangle.
TEST_F(ButtonTest, ReliefSpritesSwapWithTheStateAndTheRaisedOneComesBackWhenHidden) {
  Button* b = MakeButton(root, {540, 960});
  Image* image = b->targetGraphic;
  b->sprites = {rounded::Sprite(8, 2, Relief::Raised, 1), rounded::Sprite(8, 2, Relief::Pressed, 1),
                rounded::Sprite(8, 2, Relief::Shadowless, 1)};
  b->sinkPixels = 4;
  GameObject* label = w.CreateUIObject("Label", b->gameObject());
  label->transform().anchoredPosition = {3, 7};
  w.Step(kDt);
  EXPECT_EQ(image->sprite, b->sprites.normal);
  Move({540, 960});
  Press(true);
  EXPECT_EQ(image->sprite, b->sprites.pressed);
  EXPECT_EQ(image->tint, b->colors.pressedColor);
  EXPECT_EQ(label->transform().anchoredPosition, (Vec2{3, 3}));  // sunk with the body
  b->gameObject()->SetActive(false);                             // hidden mid-press
  EXPECT_EQ(image->sprite, b->sprites.normal);
  EXPECT_EQ(label->transform().anchoredPosition, (Vec2{3, 7}));
  b->gameObject()->SetActive(true);
  b->interactable = false;
  w.Step(kDt);
  EXPECT_EQ(image->sprite, b->sprites.disabled);
  EXPECT_EQ(image->tint, b->colors.disabledColor);
  // No normal sprite: the graphic keeps whatever it was given.
  b->sprites = {};
  image->sprite = nullptr;
  w.Step(kDt);
  EXPECT_EQ(image->sprite, nullptr);
}

TEST(RoundedRect, CornersAreClearTheBodyWhiteAPressSinksItByTheShadowsDepthAndAPanelFillsItsRect) {
  constexpr float kRatio = 3;
  const auto raised = rounded::Sprite(8, 2, Relief::Raised, kRatio);
  const auto pressed = rounded::Sprite(8, 2, Relief::Pressed, kRatio);
  const auto flat = rounded::Sprite(8, 2, Relief::Shadowless, kRatio);
  const auto whole = rounded::Sprite(8, 2, Relief::Flat, kRatio);
  ASSERT_TRUE(raised && pressed && flat && whole);
  EXPECT_EQ(raised, rounded::Sprite(8, 2, Relief::Raised, kRatio));  // made once
  // A texel a screen pixel: a radius of 24 and a depth of 6 at ratio 3.
  const Texture& t = *raised->texture;
  const int w = t.width(), h = t.height();
  EXPECT_EQ(w, 2 * 24 + 2);
  EXPECT_EQ(h, 2 * 24 + 2 * 6 + 2);
  EXPECT_FLOAT_EQ(raised->border.left, 24);
  EXPECT_FLOAT_EQ(raised->border.top, 30);
  for (const auto& s : {raised, pressed, flat}) EXPECT_EQ(s->texture->width(), w);
  auto alpha = [](const std::shared_ptr<Sprite>& s, int x, int yFromTop) {
    return s->texture->GetPixel(x, s->texture->height() - 1 - yFromTop).a;
  };
  const int mid = w / 2;
  for (const auto& s : {raised, pressed, flat}) {
    EXPECT_FLOAT_EQ(alpha(s, mid, h / 2), 1);
    EXPECT_EQ(s->texture->GetPixel(mid, h / 2), Color::White());
  }
  // Corners clear; the top edge's middle opaque, except where a press sank it.
  EXPECT_EQ(alpha(raised, 0, 0), 0);
  EXPECT_EQ(alpha(flat, w - 1, h - 1), 0);
  EXPECT_FLOAT_EQ(alpha(raised, mid, 0), 1);
  EXPECT_EQ(alpha(pressed, mid, 0), 0);
  EXPECT_FLOAT_EQ(alpha(pressed, mid, h - 1), 1);
  // Under the raised body a faint black shadow; the flat and pressed ones have none.
  const Color shadow = raised->texture->GetPixel(mid, 2);
  EXPECT_GT(shadow.a, 0.05f);
  EXPECT_LT(shadow.a, 0.5f);
  EXPECT_EQ(shadow.r, 0);
  EXPECT_EQ(alpha(flat, mid, h - 3), 0);
  // A panel's body fills its rect: opaque to the bottom edge, still clear at a corner.
  EXPECT_FLOAT_EQ(alpha(whole, mid, 0), 1);
  EXPECT_FLOAT_EQ(alpha(whole, mid, h - 1), 1);
  EXPECT_EQ(alpha(whole, 0, h - 1), 0);
  // Another pixel ratio, other texels: crisp there too.
  EXPECT_EQ(rounded::Sprite(8, 2, Relief::Raised, 1)->texture->width(), 18);
}

TEST(RoundedRect, AMarginLeavesTheRectsEdgeClearAndAnOutlineIsTheRimAloneAtEveryPixelRatio) {
  for (float ratio : {1.0f, 2.0f, 3.0f}) {
    SCOPED_TRACE(ratio);
    const int r = static_cast<int>(8 * ratio), m = static_cast<int>(2 * ratio), rim = static_cast<int>(3 * ratio);
    const int side = static_cast<int>(60 * ratio);
    const auto swatch = rounded::Sprite(8, 2, Relief::Flat, ratio, 2);
    const auto ring = rounded::Outline({60 * ratio, 60 * ratio}, 8, 3, 2, ratio);
    ASSERT_TRUE(swatch && ring);
    EXPECT_NE(swatch, rounded::Sprite(8, 2, Relief::Flat, ratio));
    EXPECT_EQ(ring, rounded::Outline({60 * ratio, 60 * ratio}, 8, 3, 2, ratio));
    // The swatch is sliced, its borders holding the corner and the margin; the ring is
    // drawn whole, a texel a pixel.
    EXPECT_FLOAT_EQ(swatch->border.left, static_cast<float>(r + m));
    EXPECT_TRUE(ring->border.empty());
    EXPECT_EQ(ring->texture->width(), side);
    for (const auto& s : {swatch, ring}) {
      const Texture& t = *s->texture;
      const int mid = t.width() / 2, midY = t.height() / 2;
      EXPECT_EQ(t.GetPixel(mid, 0).a, 0);        // the margin, at the bottom edge
      EXPECT_EQ(t.GetPixel(0, midY).a, 0);       // and at the left
      EXPECT_FLOAT_EQ(t.GetPixel(mid, m).a, 1);  // the body's edge
      EXPECT_FLOAT_EQ(t.GetPixel(m, midY).a, 1);
    }
    const Texture& t = *ring->texture;
    EXPECT_FLOAT_EQ(t.GetPixel(m + rim - 1, side / 2).a, 1);  // the rim's inner texel
    EXPECT_EQ(t.GetPixel(m + rim + 1, side / 2).a, 0);        // past it, clear to the middle
    EXPECT_EQ(t.GetPixel(side / 2, side / 2).a, 0);
    EXPECT_FLOAT_EQ(swatch->texture->GetPixel(swatch->texture->width() / 2, swatch->texture->height() / 2).a, 1);
  }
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
