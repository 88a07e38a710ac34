/*
 * Checks where a GridLayoutGroup puts its children and what size it asks for. The fixture builds a
 * page of 800 × 300 with 100 × 100 cells, uneven spacing and a different padding on each side, so
 * a mixed-up axis or side shows in the numbers. Items are created in order and their transforms
 * kept, so an index in the list is also the child order the grid fills by. Layout runs either
 * through a World step or by calling SetLayout directly.
 */
#include "engine/ui/grid_layout_group.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/game_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace tesserae {
namespace {

class GridLayoutGroupTest : public ::testing::Test {
 protected:
  GridLayoutGroupTest() {
    GameObject* root = w.CreateUIObject("Canvas");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    page = w.CreateUIObject("Page", root);
    page->transform().sizeDelta = {800, 300};
    grid = page->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 100};
    grid->spacing = {10, 20};
    // In the order left, right, top, bottom, as the expected positions and preferred sizes show.
    grid->padding = {5, 0, 8, 2};
  }
  void AddItems(int n) {
    for (int i = 0; i < n; ++i) {
      GameObject* o = w.CreateUIObject("Item" + std::to_string(i), page);
      items.push_back(&o->transform());
    }
  }
  World w;
  GameObject* page;
  GridLayoutGroup* grid;
  std::vector<Transform*> items;
};

TEST_F(GridLayoutGroupTest, SevenColumnPageOfTwelveFillsRowsFromTheTopLeft) {
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 7;
  AddItems(12);
  w.Step(1 / 60.f);

  struct Cell {
    int index;
    Vec2 position;
  };
  // Centre pivots: x = left + column × 110 + 50, y = −(top + row × 120 + 50).
  for (Cell c : {Cell{0, {55, -58}}, Cell{6, {715, -58}}, Cell{7, {55, -178}}, Cell{11, {495, -178}}}) {
    Transform* t = items[c.index];
    EXPECT_EQ(t->anchorMin, (Vec2{0, 1})) << c.index;
    EXPECT_EQ(t->anchorMax, (Vec2{0, 1})) << c.index;
    EXPECT_EQ(t->sizeDelta, (Vec2{100, 100})) << c.index;
    EXPECT_EQ(t->anchoredPosition, c.position) << c.index;
  }
  EXPECT_EQ(grid->columnCount(), 7);
  EXPECT_EQ(grid->rowCount(), 2);
  // Seven columns have only six gaps, so one spacing of 10 is taken off again.
  EXPECT_FLOAT_EQ(grid->preferredWidth(), 5 + 0 + 7 * 110 - 10);
  EXPECT_FLOAT_EQ(grid->preferredHeight(), 8 + 2 + 2 * 120 - 20);
  // In world space the first cell's top-left corner is the padding in from the page's.
  Rect pageRect = page->transform().WorldRect();
  Rect first = items[0]->WorldRect();
  EXPECT_FLOAT_EQ(first.x, pageRect.x + 5);
  EXPECT_FLOAT_EQ(first.yMax(), pageRect.yMax() - 8);
}

TEST_F(GridLayoutGroupTest, InactiveChildrenTakeNoCellAndPivotsAreKept) {
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 3;
  AddItems(4);
  items[1]->gameObject->SetActive(false);
  items[2]->pivot = {0, 1};
  w.Step(1 / 60.f);
  EXPECT_EQ(items[0]->anchoredPosition, (Vec2{55, -58}));
  EXPECT_EQ(items[2]->anchoredPosition, (Vec2{115, -8}));  // second cell, by its top-left corner
  // With item 1 inactive, item 3 moves up to column 2: 5 + 2 × 110 + 50 = 275. Three active items
  // then fill a single row, which the preferred height confirms.
  EXPECT_EQ(items[3]->anchoredPosition, (Vec2{275, -58}));
  EXPECT_FLOAT_EQ(grid->preferredHeight(), 8 + 2 + 100);
}

TEST_F(GridLayoutGroupTest, CornerAxisAndAlignmentPlaceTheCells) {
  AddItems(3);
  grid->padding = {};
  grid->spacing = {};
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 2;
  struct Case {
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    TextAnchor alignment;
    Vec2 second, third;  // cell centres of items 1 and 2
  };
  using C = GridLayoutGroup::Corner;
  using A = GridLayoutGroup::Axis;
  // In the last case the block starts at x = 800 - 200 = 600 and 300 - 200 = 100 below the top, so
  // item 1 is centred at (600 + 150, -(100 + 50)) = (750, -150).
  for (Case c : {
           Case{C::UpperLeft, A::Horizontal, TextAnchor::UpperLeft, {150, -50}, {50, -150}},
           Case{C::UpperRight, A::Horizontal, TextAnchor::UpperLeft, {50, -50}, {150, -150}},
           Case{C::LowerLeft, A::Horizontal, TextAnchor::UpperLeft, {150, -150}, {50, -50}},
           Case{C::UpperLeft, A::Vertical, TextAnchor::UpperLeft, {50, -150}, {150, -50}},
           // The 200 × 200 block centred in the 800 × 300 page.
           Case{C::UpperLeft, A::Horizontal, TextAnchor::MiddleCenter, {450, -100}, {350, -200}},
           Case{C::UpperLeft, A::Horizontal, TextAnchor::LowerRight, {750, -150}, {650, -250}},
       }) {
    grid->startCorner = c.corner;
    grid->startAxis = c.axis;
    grid->childAlignment = c.alignment;
    // Places the cells at once, so each case can be checked without running a frame.
    grid->SetLayout();
    EXPECT_EQ(items[1]->anchoredPosition, c.second) << static_cast<int>(c.corner) << static_cast<int>(c.axis);
    EXPECT_EQ(items[2]->anchoredPosition, c.third) << static_cast<int>(c.alignment);
  }
}

TEST_F(GridLayoutGroupTest, FlexibleGridFitsAsManyColumnsAsTheWidthAllows) {
  AddItems(10);
  grid->padding = {};
  grid->spacing = {10, 10};
  page->transform().sizeDelta = {430, 300};  // 4 × 100 + 3 × 10 = 430: exactly four
  w.Step(1 / 60.f);
  EXPECT_EQ(grid->columnCount(), 4);
  EXPECT_EQ(items[4]->anchoredPosition, (Vec2{50, -160}));
  // Ten items in four columns need three rows, the last one partly filled.
  EXPECT_FLOAT_EQ(grid->preferredHeight(), 3 * 110 - 10);
  grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
  grid->constraintCount = 2;
  // Two rows for ten items make five columns. No frame runs after the constraint changes, so the
  // preferred width has to follow the current settings and not the last layout.
  EXPECT_FLOAT_EQ(grid->preferredWidth(), 5 * 110 - 10);
}

TEST_F(GridLayoutGroupTest, EmptyGridWantsOnlyItsPadding) {
  // Only the 8 + 2 of padding. With zero rows, rows × 120 - 20 would go negative and eat into it,
  // so no gap may be subtracted.
  EXPECT_FLOAT_EQ(grid->preferredHeight(), 10);
  EXPECT_FLOAT_EQ(grid->preferredWidth(), 5);
  grid->SetLayout();  // nothing to place, nothing breaks
  EXPECT_EQ(grid->rowCount(), 0);
}

}  // namespace
}  // namespace tesserae
