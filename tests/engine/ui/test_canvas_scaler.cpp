/*
 * Checks how a canvas scaler turns the screen's size and pixel ratio into a scale factor, and how
 * that factor reaches the canvas root and a child. The tests write the world's screen fields, run
 * a frame, then read the scaler and the world rects. A table covers the arithmetic; separate tests
 * cover a corner anchor, a resize and sizes containing zeros.
 */
#include "engine/ui/canvas_scaler.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "tests/support/test_names.h"

namespace tesserae {
namespace {

// The expected canvas is the screen divided by the factor, which is in screen pixels per canvas
// unit: 540 / 0.5 = 1080.
struct ScaleCase {
  int width, height;
  float match;
  float factor;
  Vec2 canvas;
  // Sets the floor, a third of this: 844 × 390 at ratio 1 would get 390 / 1920 = 0.203 from its
  // height, so 1 / 3 applies.
  float pixelRatio = 1;
};

class CanvasScalerSizes : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScalerSizes, ScaleAndCanvasSizeFollowTheScreen) {
  const ScaleCase& c = GetParam();
  World w;
  w.screen.width = c.width;
  w.screen.height = c.height;
  w.screen.pixelRatio = c.pixelRatio;
  GameObject* root = w.CreateUIObject("Canvas");
  root->AddComponent<Canvas>();
  auto* scaler = root->AddComponent<CanvasScaler>();
  // 1 weighs the height alone and 0 the width alone: against the 1080 × 1920 reference, 1920 ×
  // 1080 gives 0.5625 or 1.778.
  scaler->matchWidthOrHeight = c.match;
  w.Step(1 / 60.f);

  EXPECT_NEAR(scaler->scaleFactor(), c.factor, 1e-4);
  EXPECT_NEAR(scaler->canvasSize().x, c.canvas.x, 0.01);
  EXPECT_NEAR(scaler->canvasSize().y, c.canvas.y, 0.01);
  // The root covers the screen exactly, so UI world coordinates are screen pixels.
  Rect r = root->transform().WorldRect();
  EXPECT_NEAR(r.x, 0, 1e-3);
  EXPECT_NEAR(r.y, 0, 1e-3);
  EXPECT_NEAR(r.width, c.width, 1e-2);
  EXPECT_NEAR(r.height, c.height, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScalerSizes,
                         ::testing::Values(ScaleCase{1080, 1920, 1, 1, {1080, 1920}},
                                           ScaleCase{540, 960, 1, 0.5f, {1080, 1920}},
                                           ScaleCase{1920, 1080, 1, 0.5625f, {3413.333f, 1920}},
                                           ScaleCase{1920, 1080, 0, 1920 / 1080.f, {1080, 607.5f}},
                                           // Twice as wide, half as tall: log-space blending gives 1.
                                           ScaleCase{2160, 960, 0.5f, 1, {2160, 960}},
                                           // The density floor: a unit stays a third of a CSS pixel
                                           // on a short landscape phone and a small window...
                                           ScaleCase{2532, 1170, 1, 1, {2532, 1170}, 3},
                                           ScaleCase{360, 640, 1, 1 / 3.f, {1080, 1920}, 1},
                                           ScaleCase{844, 390, 1, 1 / 3.f, {2532, 1170}, 1},
                                           // ...and lets a screen with room to spare fit the height.
                                           ScaleCase{2732, 2048, 1, 2048 / 1920.f, {2561.25f, 1920}, 2}),
                         [](const auto& info) {
                           // Test names must be unique, and 1920 × 1080 occurs with two match
                           // values, so the size alone is not enough.
                           const ScaleCase& c = info.param;
                           return "Screen" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_Match" +
                                  testing::NamePart(c.match) + "_Ratio" + testing::NamePart(c.pixelRatio);
                         });

TEST(CanvasScaler, ChildAnchoredToACornerSitsOnTheScreenCorner) {
  World w;
  w.screen.width = 1920;
  w.screen.height = 1080;
  GameObject* root = w.CreateUIObject("Canvas");
  root->AddComponent<Canvas>();
  root->AddComponent<CanvasScaler>();
  GameObject* badge = w.CreateUIObject("Badge", root);
  Transform& t = badge->transform();
  t.anchorMin = t.anchorMax = {1, 1};
  t.pivot = {1, 1};
  t.sizeDelta = {200, 100};  // canvas units
  w.Step(1 / 60.f);

  Rect r = t.WorldRect();
  EXPECT_NEAR(r.xMax(), 1920, 1e-2);
  EXPECT_NEAR(r.yMax(), 1080, 1e-2);
  // The match left at its default follows the height, 1080 / 1920 = 0.5625, so 200 units cover
  // 112.5 pixels.
  EXPECT_NEAR(r.width, 200 * 0.5625f, 1e-3);
}

TEST(CanvasScaler, FollowsAResizedScreenOnTheNextFrame) {
  World w;
  GameObject* root = w.CreateUIObject("Canvas");
  auto* scaler = root->AddComponent<CanvasScaler>();
  w.Step(1 / 60.f);
  // Both sides are half the reference, so the factor is 0.5 whatever the match.
  w.screen.width = 540;
  w.screen.height = 960;
  w.Step(1 / 60.f);
  EXPECT_FLOAT_EQ(scaler->scaleFactor(), 0.5f);
  EXPECT_EQ(root->transform().WorldRect(), (Rect{0, 0, 540, 960}));
}

// A zero side has no usable ratio or logarithm, so the result must be exactly 1, not zero,
// infinity or NaN.
TEST(CanvasScaler, DegenerateSizesScaleByOne) {
  EXPECT_EQ(CanvasScaler::ComputeScaleFactor({0, 1920}, {1080, 1920}, 1), 1);
  EXPECT_EQ(CanvasScaler::ComputeScaleFactor({1080, 1920}, {0, 0}, 0.5f), 1);
}

}  // namespace
}  // namespace tesserae
