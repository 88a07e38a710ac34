#include "engine/ui/stack_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace tesserae {
namespace {

// Items of the given heights (100, 200 and 100 units unless said), 20 apart, 10 of
// padding each end, on a canvas of the given height; the second column asked to start
// at item `breakAt` (-1: no ask), the last `spanning` items under both.
struct StackCase {
  int screenHeight;
  int columns;
  Vec2 size;
  std::vector<Vec2> positions;
  std::vector<float> heights = {100, 200, 100};
  int breakAt = -1;
  int spanning = 0;
  std::string name = {};
};

class StackLayoutCases : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackLayoutCases, OneColumnWhereItFitsElseTwoOfEvenHeight) {
  const StackCase& c = GetParam();
  World w;
  w.screen.width = 1080;
  w.screen.height = c.screenHeight;
  GameObject* root = w.CreateUIObject("Canvas");
  root->AddComponent<Canvas>();
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1080, static_cast<float>(c.screenHeight)};
  GameObject* panel = w.CreateUIObject("Panel", root);
  auto* stack = panel->AddComponent<StackLayout>();
  stack->spacing = 20;
  stack->paddingTop = stack->paddingBottom = 10;
  stack->width = 400;
  stack->margin = 0;
  for (float h : c.heights) {
    GameObject* item = w.CreateUIObject("Item", panel);
    item->transform().sizeDelta = {300, h};
    stack->items.push_back(&item->transform());
  }
  if (c.breakAt >= 0) stack->columnBreak = stack->items[static_cast<size_t>(c.breakAt)];
  stack->spanning = c.spanning;
  w.Step(1 / 60.f);
  stack->SetLayout();
  EXPECT_EQ(stack->columns(), c.columns);
  EXPECT_EQ(panel->transform().sizeDelta, c.size);
  for (size_t i = 0; i < c.positions.size(); ++i) EXPECT_EQ(stack->items[i]->anchoredPosition, c.positions[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Canvases, StackLayoutCases,
                         ::testing::Values(
                             // 10 + 100 + 20 + 200 + 20 + 100 + 10 = 460 fits 500.
                             StackCase{500, 1, {400, 460}, {{0, -10}, {0, -130}, {0, -350}}},
                             // Not in 400: two columns, split where the taller is least tall
                             // (100 | 200 + 100 and 100 + 200 | 100 tie at 320: the first).
                             StackCase{400, 2, {800, 340}, {{-200, -10}, {200, -10}, {200, -230}}},
                             // Four of 100 and a Close of 60 under them: 560 fits 600 in one.
                             StackCase{600,
                                       1,
                                       {400, 560},
                                       {{0, -10}, {0, -130}, {0, -250}, {0, -370}, {0, -490}},
                                       {100, 100, 100, 100, 60},
                                       1,
                                       1,
                                       "CloseInOneColumn"},
                             // In 500, two: the second from item 1 as asked (340 tall, and
                             // the Close 20 under it, centred), since 440 fits.
                             StackCase{500,
                                       2,
                                       {800, 440},
                                       {{-200, -10}, {200, -10}, {200, -130}, {200, -250}, {0, -370}},
                                       {100, 100, 100, 100, 60},
                                       1,
                                       1,
                                       "BreakWhereAsked"},
                             // In 420 the break asked for is too tall: the even split.
                             StackCase{420,
                                       2,
                                       {800, 320},
                                       {{-200, -10}, {-200, -130}, {200, -10}, {200, -130}, {0, -250}},
                                       {100, 100, 100, 100, 60},
                                       1,
                                       1,
                                       "EvenSplitWhereTheBreakIsTooTall"}),
                         [](const auto& info) {
                           return info.param.name.empty() ? "Height" + std::to_string(info.param.screenHeight)
                                                          : info.param.name;
                         });

}  // namespace
}  // namespace tesserae
