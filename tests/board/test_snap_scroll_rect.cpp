/*
 * Drives a pager of three pages in a headless world, by direct calls and by simulated drags, and
 * checks where it comes to rest. MoveToPage sets the index, target and label at once and leaves
 * the movement to later frames, while SetPage puts the content there immediately. Starting a drag
 * cancels a glide, and releasing it picks a page by flick speed or, when slow, by the nearest
 * point. InitPoints has to run before pages are turned, since the targets come from its points, so
 * SetUp calls it and rests on page 0.
 */
#include "board/snap_scroll_rect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/audio_builder.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

using testing::HeadlessWorld;

constexpr float kPage = 400;  // canvas units = screen pixels on the default screen
constexpr int kPages = 3;
// 400 × 2 = 800, so turning one page moves the normalized position by 0.5.
constexpr float kHidden = kPage * (kPages - 1);  // content width the view does not show

// A 400 × 300 horizontal pager in the middle of a 1080 × 1920 screen, one child a
// page, with three indicators and a label.
class SnapScrollRectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    hw = std::make_unique<HeadlessWorld>();
    BuildAudio(world());
    GameObject* canvas = world().CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    view = world().CreateUIObject("Pager", canvas);
    view->transform().sizeDelta = {kPage, 300};
    view->AddComponent<Image>();
    scroll = view->AddComponent<ScrollRect>();
    scroll->vertical = false;
    // Fixed here because the glide's rate depends on it, and the frame-by-frame test expects this
    // value.
    scroll->elasticity = 0.1f;
    snap = view->AddComponent<SnapScrollRect>();
    GameObject* c = world().CreateUIObject("Content", view);
    Transform& ct = c->transform();
    // Anchored and pivoted at the left middle, so page 0 fills the view at offset 0 and page i
    // starts at 400 × i.
    ct.anchorMin = ct.anchorMax = ct.pivot = {0, 0.5f};
    ct.sizeDelta = {kPage * kPages, 300};
    scroll->content = &ct;
    for (int i = 0; i < kPages; ++i) {
      GameObject* page = world().CreateUIObject("Page" + std::to_string(i), c);
      page->transform().anchorMin = page->transform().anchorMax = page->transform().pivot = {0, 0.5f};
      page->transform().sizeDelta = {kPage, 300};
      page->transform().SetLocalPosition({kPage * i, 0, 0});
      snap->indicators.push_back(world().CreateObject("Dot" + std::to_string(i)));
    }
    label = world().CreateUIObject("Label", canvas)->AddComponent<Text>();
    // The label comes after the pager on the same canvas and could otherwise take presses meant
    // for it.
    label->raycastTarget = false;
    snap->tabName = label;
    snap->tabNamePrefix = "Page ";
    snap->onPageChanged = [this](int p) { pageChanges.push_back(p); };
    hw->Frames(1);
    snap->InitPoints(kPages);
    snap->SetPage(0);
    // Page changes reported during the setup are dropped, so a test sees just its own.
    pageChanges.clear();
  }
  World& world() { return hw->world(); }
  float position() const { return scroll->horizontalNormalizedPosition(); }
  Vec2 centre() const {  // screen pixels from the top-left
    Vec2 c = view->transform().WorldRect().center();
    // Flips y for the default screen height of 1920.
    return {c.x, 1920 - c.y};
  }
  // Glides until it rests. The scroll view places its content to a few millionths of
  // the range, so near some targets the glide creeps without ever being
  // "approximately" there; bounded, then.
  void Settle() {
    // 2000 frames are about 33 seconds at 60 a second. The glide flag may still be set afterwards,
    // so callers compare positions with a tolerance.
    for (int i = 0; i < 2000 && snap->lerp; ++i) hw->Frames(1);
  }
  // Presses near the view's right edge, drags left until the content shows
  // `normalized`, holds still until the flick speed is gone, and lets go.
  void SlowDragTo(float normalized) {
    Vec2 c = centre();
    float x = c.x + kPage / 2 - 5;
    hw->Down(x, c.y);
    hw->Move(x - 20, c.y);  // the drag starts here, past the threshold
    // Dragging is measured from where it started, so the first 20 pixels do not count. For 0.74
    // the content moves 0.74 × 800 = 592 pixels, which takes the pointer outside the view while
    // the drag goes on. The sum holds when the pager starts on page 0.
    hw->Move(x - 20 - normalized * kHidden, c.y);
    // Released while still moving, the drag would count as a flick and turn one page instead of
    // going to the nearest.
    hw->Frames(40);
    EXPECT_LT(std::abs(scroll->velocity.x), SnapScrollRect::flickVelocity);
    EXPECT_NEAR(position(), normalized, 1e-4);
    hw->Up();
  }
  int ClickCount() {
    int n = 0;
    for (auto& p : hw->platform().audio().plays) n += p.clip == "ButtonDefault";
    return n;
  }

  std::unique_ptr<HeadlessWorld> hw;
  GameObject* view = nullptr;
  ScrollRect* scroll = nullptr;
  SnapScrollRect* snap = nullptr;
  Text* label = nullptr;
  std::vector<int> pageChanges;
};

TEST_F(SnapScrollRectTest, PointsSpreadThePagesOverZeroToOne) {
  struct Case {
    int screens;
    std::vector<float> points;
  };
  // Point k of n is k / (n - 1), so five pages are 0.25 apart. One page or none would make that
  // divisor 0 or negative and gets the single point 0.
  const Case cases[] = {
      {3, {0, 0.5f, 1}},
      {5, {0, 0.25f, 0.5f, 0.75f, 1}},
      {1, {0}},
      {0, {0}},  // an empty palette still has a position to rest at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screens);
    snap->InitPoints(c.screens);
    EXPECT_EQ(snap->screens, c.screens);
    EXPECT_EQ(snap->points, c.points);
    // Page 4 is the last of five and past the end of the shorter lists, so in each case the target
    // is the last point.
    snap->MoveToPage(4);
    EXPECT_EQ(snap->target, c.points.back());
  }
}

TEST_F(SnapScrollRectTest, FindNearestKeepsTheFirstOfEqualDistances) {
  const std::vector<float> three{0, 0.5f, 1};
  struct Case {
    float f;
    std::vector<float> array;
    int nearest;
  };
  // 0.25 lies exactly between 0 and 0.5, and 0.75 between 0.5 and 1. Both are exact in binary, so
  // these are true ties and the earlier point wins. Values outside the range go to the nearer end,
  // and an empty list gives 0.
  const Case cases[] = {
      {0.74f, three, 1}, {0.76f, three, 2}, {0.25f, three, 0}, {0.75f, three, 1},
      {-3, three, 0},    {7, three, 2},     {0.3f, {}, 0},     {0.9f, {0.5f, 0.5f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_EQ(SnapScrollRect::FindNearest(c.f, c.array), c.nearest);
  }
}

TEST_F(SnapScrollRectTest, MoveToPageClampsGlidesAndUpdatesIndicatorsAndLabel) {
  snap->MoveToPage(7);
  EXPECT_EQ(snap->index, 2);
  EXPECT_EQ(snap->target, 1.0f);
  EXPECT_TRUE(snap->lerp);
  // The index counts from 0 and the label from 1.
  EXPECT_EQ(label->text, "Page 3");
  EXPECT_EQ(pageChanges, std::vector<int>{2});
  for (int i = 0; i < kPages; ++i) EXPECT_EQ(snap->indicators[i]->activeSelf(), i == 2) << i;
  EXPECT_EQ(position(), 0.0f);  // not there yet
  Settle();
  EXPECT_NEAR(position(), 1.0f, 1e-5);

  snap->MoveToPage(-2);
  EXPECT_EQ(snap->index, 0);
  EXPECT_EQ(label->text, "Page 1");
  EXPECT_EQ(pageChanges, (std::vector<int>{2, 0}));
}

TEST_F(SnapScrollRectTest, SetPageJumpsAtOnce) {
  snap->SetPage(1);
  EXPECT_EQ(position(), 0.5f);
  EXPECT_FALSE(snap->lerp);
  EXPECT_EQ(label->text, "Page 2");
  EXPECT_EQ(pageChanges, std::vector<int>{1});
  // A glide left running would move the content during these frames.
  hw->Frames(5);
  EXPECT_EQ(position(), 0.5f);
}

TEST_F(SnapScrollRectTest, EachFrameCoversElasticityTimesSpeedTimesFrameTimeOfTheRest) {
  ASSERT_EQ(snap->speed, 10);
  snap->MoveToPage(2);
  // The remaining distance shrinks by the same fraction each frame, 0.1 × 10 / 60 = 1/60: from 1
  // to about 0.9833, then 0.9669. The steps get smaller, so the ratio is checked and not the
  // distance.
  float before = 1 - position();
  for (int frame = 0; frame < 3; ++frame) {
    hw->Frames(1);
    float rest = 1 - position();
    EXPECT_NEAR((before - rest) / before, 0.1f * 10 / 60, 1e-4) << frame;  // about 1.7 %
    before = rest;
  }
}

TEST_F(SnapScrollRectTest, ADragTakesOverFromAGlide) {
  snap->MoveToPage(2);
  hw->Frames(3);
  Vec2 c = centre();
  hw->Down(c.x, c.y);
  EXPECT_TRUE(snap->lerp);  // a press alone does not stop it
  hw->Move(c.x - 30, c.y);
  EXPECT_FALSE(snap->lerp);
  float held = position();
  hw->Frames(5);
  // Compared exactly: while the pointer is held still, neither the glide nor the snapping may move
  // the content.
  EXPECT_EQ(position(), held);
  hw->Up();
}

TEST_F(SnapScrollRectTest, FlicksTurnOnePageClampedAtTheEnds) {
  Vec2 c = centre();
  // Toward the right on page 0: back a page, which clamps to 0.
  hw->Drag(c.x - 100, c.y, c.x + 100, c.y, 4);
  EXPECT_EQ(snap->index, 0);
  // The page is unchanged, but a glide still has to bring the content back to its point.
  EXPECT_TRUE(snap->lerp);
  Settle();
  EXPECT_NEAR(position(), 0.0f, 1e-3);

  // Toward the left: the next page, even though the content moved far less than half.
  hw->Drag(c.x + 60, c.y, c.x - 60, c.y, 3);
  // The pointer travels 120 of the 800 hidden pixels, at most 0.15, and the nearest point would
  // still be page 0. The flick speed is what turns the page.
  EXPECT_EQ(snap->index, 1);
  Settle();
  EXPECT_NEAR(position(), 0.5f, 1e-5);
  // The clamped flick reports page 0 again although the index did not change.
  EXPECT_EQ(pageChanges, (std::vector<int>{0, 1}));
}

TEST_F(SnapScrollRectTest, ASlowDragEndsOnTheNearestPage) {
  struct Case {
    float releasedAt;
    int page;
  };
  // 0.74 is 0.24 from page 1 and 0.26 from page 2; 0.76 is the reverse.
  for (Case c : {Case{0.74f, 1}, Case{0.76f, 2}}) {
    SCOPED_TRACE(c.releasedAt);
    // SlowDragTo measures from page 0, so the second case cannot start where the first one ended.
    snap->SetPage(0);
    SlowDragTo(c.releasedAt);
    EXPECT_EQ(snap->index, c.page);
    Settle();
    EXPECT_NEAR(position(), snap->points[c.page], 1e-5);
  }
}

TEST_F(SnapScrollRectTest, ArrowButtonsTurnAPageWithAClick) {
  int clicks = ClickCount();
  snap->NextPage();
  snap->NextPage();
  snap->NextPage();
  EXPECT_EQ(snap->index, 2);
  snap->PreviousPage();
  EXPECT_EQ(snap->index, 1);
  // Four clicks for four calls: the third NextPage is already on the last page and still sounds.
  EXPECT_EQ(ClickCount(), clicks + 4);
}

TEST_F(SnapScrollRectTest, ScaleEffectGrowsTheCurrentPagesChild) {
  snap->scaleItem.enabled = true;
  auto scales = [&] {
    std::vector<float> out;
    for (Transform* t : scroll->content->children()) out.push_back(t->localScale().x);
    return out;
  };
  snap->SetPage(1);
  EXPECT_EQ(scales(), (std::vector<float>{1, 1.2f, 1}));

  snap->MoveToPage(2);
  // One frame in, both scales are on their way: the old page has not shrunk to 1 and the new one
  // has not reached 1.2.
  hw->Frames(1);
  std::vector<float> during = scales();
  EXPECT_GT(during[1], 1.0f);
  EXPECT_LT(during[2], 1.2f);
  // The extra 0.05 seconds carry the animation past its end, so the final scales can be compared
  // exactly.
  hw->Seconds(snap->scaleItem.time + 0.05);
  EXPECT_EQ(scales(), (std::vector<float>{1, 1, 1.2f}));
  for (Transform* t : scroll->content->children()) EXPECT_EQ(t->localScale().y, t->localScale().x);
}

TEST_F(SnapScrollRectTest, VerticalViewPagesAlongItsVerticalAxis) {
  scroll->horizontal = false;
  scroll->vertical = true;
  Transform& ct = *scroll->content;
  // Anchored at the bottom middle, so position 0 shows the bottom of the content and page 1 of
  // three rests at 0.5.
  ct.anchorMin = ct.anchorMax = ct.pivot = {0.5f, 0};
  ct.sizeDelta = {kPage, 300 * kPages};
  hw->Frames(1);
  snap->SetPage(1);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 1e-6);
  snap->MoveToPage(0);
  hw->Frames(1);
  // One frame covers 1/60 of the way from 0.5 to 0, the same rate as sideways, which leaves about
  // 0.4917.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f * (1 - 1.0f / 60), 1e-4);
}

}  // namespace
}  // namespace tesserae
