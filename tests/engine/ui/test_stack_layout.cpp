#include "engine/ui/stack_layout.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace tesserae {
namespace {

// Three items of 100, 200 and 100 units, 20 apart, 10 of padding each end, on a
// canvas of the given height.
struct StackCase {
  int screenHeight;
  int columns;
  Vec2 size;
  std::vector<Vec2> positions;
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
  for (float h : {100.0f, 200.0f, 100.0f}) {
    GameObject* item = w.CreateUIObject("Item", panel);
    item->transform().sizeDelta = {300, h};
    stack->items.push_back(&item->transform());
  }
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
                             StackCase{400, 2, {800, 340}, {{-200, -10}, {200, -10}, {200, -230}}}),
                         [](const auto& info) { return "Height" + std::to_string(info.param.screenHeight); });

}  // namespace
}  // namespace tesserae
