#include "engine/ui/scroll_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "tests/support/frame_step.h"

namespace tesserae {
namespace {

using testing::kDt;

// Reads the scroll view's velocity the moment a drag ends, as a pager does.
class EndDragProbe : public Component, public IEndDragHandler {
 public:
  ScrollRect* scroll = nullptr;
  std::vector<Vec2> velocities;
  void OnEndDrag(PointerEventData&) override { velocities.push_back(scroll->velocity); }
};

// A 1000 × 400 view centred on the screen; content 3000 × 400, pivot and anchors on
// the view's left edge, so anchoredPosition.x 0 shows the content's left end.
class ScrollRectTest : public ::testing::Test {
 protected:
  void Build(int screenWidth = 1080, int screenHeight = 1920) {
    w.screen.width = screenWidth;
    w.screen.height = screenHeight;
    GameObject* root = w.CreateUIObject("Canvas");
    root->AddComponent<Canvas>();
    scaler = root->AddComponent<CanvasScaler>();
    view = w.CreateUIObject("Scroll", root);
    view->transform().sizeDelta = {1000, 400};
    view->AddComponent<Image>();
    scroll = view->AddComponent<ScrollRect>();
    GameObject* c = w.CreateUIObject("Content", view);
    content = &c->transform();
    content->anchorMin = content->anchorMax = content->pivot = {0, 0.5f};
    content->sizeDelta = {3000, 400};
    scroll->content = content;
    scroll->vertical = false;
    w.Step(kDt);
  }
  Vec2 Centre() const { return view->transform().WorldRect().center(); }
  void Move(Vec2 p) {
    w.input.QueueMouseMove(p);
    w.Step(kDt);
  }
  void Press(bool down) {
    w.input.QueueMouseButton(0, down);
    w.Step(kDt);
  }
  // Press at the centre, move by `step` `frames` times, release where it is.
  void Drag(Vec2 step, int frames) {
    Vec2 p = Centre();
    Move(p);
    Press(true);
    for (int i = 0; i < frames; ++i) {
      p = p + step;
      Move(p);
    }
    Press(false);
  }
  World w;
  CanvasScaler* scaler = nullptr;
  GameObject* view = nullptr;
  ScrollRect* scroll = nullptr;
  Transform* content = nullptr;
};

TEST_F(ScrollRectTest, NormalisedPositionPutsTheContentsEdgesOnTheViewportsEdges) {
  Build();
  EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0);  // left edge on the left
  struct Case {
    float normalized, x;
  };
  for (Case c : {Case{1, -2000}, Case{0.5f, -1000}, Case{0.25f, -500}, Case{0, 0}, Case{1.5f, -3000}}) {
    scroll->velocity = {300, 0};
    scroll->SetHorizontalNormalizedPosition(c.normalized);
    EXPECT_NEAR(content->anchoredPosition.x, c.x, 1e-3) << c.normalized;
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), c.normalized, 1e-6);
    EXPECT_EQ(scroll->velocity.x, 0);  // a jump stops a running flick
  }
}

TEST_F(ScrollRectTest, VerticalNormalisedPositionIsOneAtTheTop) {
  Build();
  scroll->horizontal = false;
  scroll->vertical = true;
  content->anchorMin = content->anchorMax = content->pivot = {0.5f, 1};
  content->anchoredPosition = {};
  content->sizeDelta = {1000, 1400};  // top edge on the view's top edge
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-6);
  scroll->SetVerticalNormalizedPosition(0);  // bottom edge on the bottom edge
  EXPECT_NEAR(content->anchoredPosition.y, 1000, 1e-3);
}

TEST_F(ScrollRectTest, ContentSmallerThanTheViewDoesNotScroll) {
  Build();
  content->sizeDelta = {600, 400};
  EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0);
  scroll->SetHorizontalNormalizedPosition(1);
  EXPECT_EQ(content->anchoredPosition.x, 0);
  Drag({-30, 0}, 5);
  for (int i = 0; i < 120; ++i) w.Step(kDt);
  EXPECT_NEAR(content->anchoredPosition.x, 0, 0.5);
}

TEST_F(ScrollRectTest, DragMovesTheContentInItsParentsUnitsOnAScaledCanvas) {
  Build(540, 960);  // half size: one screen pixel is two canvas units
  scroll->inertia = false;
  Vec2 p = Centre();
  Move(p);
  Press(true);
  Move(p + Vec2{-12, 0});  // the drag is recognised here
  Move(p + Vec2{-52, 0});
  EXPECT_NEAR(content->anchoredPosition.x, -80, 1e-3);
  EXPECT_TRUE(scroll->isDragging());
  Press(false);
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_NEAR(content->anchoredPosition.x, -80, 1e-3);
}

TEST_F(ScrollRectTest, FlickVelocityIsTheSmoothedDragSpeedAndThenDecays) {
  Build();
  auto* probe = view->AddComponent<EndDragProbe>();
  probe->scroll = scroll;
  Drag({-30, 0}, 6);
  // The first move only starts the drag; five moves of 30 px at 60 Hz follow, each
  // pulling the velocity a sixth of the way towards -1800.
  ASSERT_EQ(probe->velocities.size(), 1u);
  float expected = -1800 * (1 - std::pow(5 / 6.0f, 5));
  EXPECT_NEAR(probe->velocities[0].x, expected, 0.5);
  EXPECT_EQ(probe->velocities[0].y, 0);

  // Released: inertia keeps it going, slower each frame, until it rests.
  float x = content->anchoredPosition.x, speed = std::fabs(scroll->velocity.x);
  EXPECT_LT(x, -150);
  w.Step(kDt);
  EXPECT_LT(content->anchoredPosition.x, x);
  EXPECT_LT(std::fabs(scroll->velocity.x), speed);
  EXPECT_NEAR(std::fabs(scroll->velocity.x), speed * std::pow(0.135f, kDt), 0.01);
  for (int i = 0; i < 600; ++i) w.Step(kDt);
  EXPECT_EQ(scroll->velocity.x, 0);
  // Coasting adds up a geometric series of frame steps (cut off below 1 unit/s).
  float r = std::pow(0.135f, kDt);
  EXPECT_NEAR(content->anchoredPosition.x, x - speed * kDt * r / (1 - r), 1);
}

TEST_F(ScrollRectTest, ClampedContentNeverLeavesTheView) {
  Build();
  scroll->movementType = ScrollRect::MovementType::Clamped;
  Drag({40, 0}, 6);  // pull the left end to the right
  EXPECT_EQ(content->anchoredPosition.x, 0);
  scroll->SetHorizontalNormalizedPosition(1);
  Drag({-40, 0}, 6);
  for (int i = 0; i < 60; ++i) w.Step(kDt);
  EXPECT_NEAR(content->anchoredPosition.x, -2000, 1e-3);
}

TEST_F(ScrollRectTest, ElasticContentStretchesPastTheEdgeAndSpringsBack) {
  Build();
  Vec2 p = Centre();
  Move(p);
  Press(true);
  Move(p + Vec2{20, 0});
  Move(p + Vec2{220, 0});  // 200 past the left end
  float pulled = content->anchoredPosition.x;
  EXPECT_GT(pulled, 0);
  EXPECT_LT(pulled, 200);  // the rubber band gives less than the finger moved
  Press(false);
  for (int i = 0; i < 60; ++i) {
    w.Step(kDt);
    EXPECT_GE(content->anchoredPosition.x, 0);  // springs back without overshooting
  }
  EXPECT_NEAR(content->anchoredPosition.x, 0, 0.5);
  EXPECT_NEAR(scroll->velocity.x, 0, 1);
}

TEST_F(ScrollRectTest, PressingStopsAFlickAndValueChangedReportsTheNewPosition) {
  Build();
  std::vector<Vec2> values;
  scroll->onValueChanged.AddListener([&](Vec2 v) { values.push_back(v); });
  scroll->velocity = {-600, 0};
  w.Step(kDt);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_NEAR(values[0].x, -content->anchoredPosition.x / 2000, 1e-6);
  Move(Centre());
  Press(true);  // a press that may start a drag stops the content
  EXPECT_EQ(scroll->velocity.x, 0);
  size_t n = values.size();
  w.Step(kDt);
  EXPECT_EQ(values.size(), n);  // nothing moved, nothing reported
}

TEST_F(ScrollRectTest, WheelScrollsBySensitivityAlongTheOnlyAxis) {
  Build();
  scroll->scrollSensitivity = 50;
  scroll->SetHorizontalNormalizedPosition(0.5f);
  w.input.QueueMouseMove(Centre());
  w.Step(kDt);
  // Wheel down moves a list's content up; on a sideways view that axis becomes x.
  w.input.QueueScroll({0, -1});
  w.Step(kDt);
  EXPECT_NEAR(content->anchoredPosition.x, -950, 1e-3);
}

}  // namespace
}  // namespace tesserae
