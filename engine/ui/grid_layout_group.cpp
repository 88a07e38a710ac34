/*
 * Places child rects in equal cells, working afresh from the current children and rect on each
 * call. LayoutChildren picks the children, Plan turns their number and the rect into columns and
 * rows, and SetLayout writes anchors, size and position to each child. The preferred sizes use the
 * same child list but do their own counting, without Plan.
 */
#include "engine/ui/grid_layout_group.h"

#include <climits>
#include <cmath>

#include "engine/game_object.h"
#include "engine/transform.h"

namespace tesserae {

namespace {
// Rounds up for counts of zero or more: 7 over 3 gives 3. Adding b - 1 before dividing would
// overflow when b is the INT_MAX that FitCount can return.
int CeilDiv(int a, int b) { return b > 0 ? a / b + (a % b != 0 ? 1 : 0) : 0; }
}  // namespace

std::vector<Transform*> GridLayoutGroup::LayoutChildren() const {
  std::vector<Transform*> out;
  // Skipped children take no cell, so the ones after them close the gap.
  for (Transform* c : transform().children())
    if (c->isRect && c->gameObject->activeInHierarchy() && !c->gameObject->destroyed()) out.push_back(c);
  return out;
}

int GridLayoutGroup::FitCount(float available, float cell, float space) {
  // Cells that take up no room never wrap; this also keeps the division below from a zero divisor.
  if (cell + space <= 0) return INT_MAX;
  // The 0.001 keeps an exact fit from losing a cell to rounding.
  return std::max(1, static_cast<int>(std::floor((available + space + 0.001f) / (cell + space))));
}

GridLayoutGroup::Shape GridLayoutGroup::Plan(int n) const {
  Shape s;
  if (n <= 0) return s;
  int count = std::max(1, constraintCount);
  Rect r = transform().rect();
  int cellsX = 1, cellsY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellsX = count;
    if (n > cellsX) cellsY = CeilDiv(n, cellsX);
  } else if (constraint == Constraint::FixedRowCount) {
    cellsY = count;
    if (n > cellsY) cellsX = CeilDiv(n, cellsY);
  } else {
    cellsX = FitCount(r.width - padding.horizontal(), cellSize.x, spacing.x);
    cellsY = FitCount(r.height - padding.vertical(), cellSize.y, spacing.y);
  }
  // The wrap length stays as planned while the used counts are cut to the number of children, so
  // that alignment and mirroring work on the occupied block.
  if (startAxis == Axis::Horizontal) {
    s.perMainAxis = cellsX;
    s.usedX = std::clamp(cellsX, 1, n);
    // A fixed row count is kept even when the fill leaves rows empty: 4 children in 3 fixed rows
    // get 2 columns and fill 2 rows, but usedY is 3.
    s.usedY = constraint == Constraint::FixedRowCount ? std::min(cellsY, n)
                                                      : std::clamp(cellsY, 1, CeilDiv(n, s.perMainAxis));
  } else {
    s.perMainAxis = cellsY;
    s.usedY = std::clamp(cellsY, 1, n);
    s.usedX = constraint == Constraint::FixedColumnCount ? std::min(cellsX, n)
                                                         : std::clamp(cellsX, 1, CeilDiv(n, s.perMainAxis));
  }
  return s;
}

float GridLayoutGroup::preferredWidth() const {
  int n = static_cast<int>(LayoutChildren().size());
  int count = std::max(1, constraintCount);
  int columns;
  if (constraint == Constraint::FixedColumnCount)
    columns = count;
  else if (constraint == Constraint::FixedRowCount)
    columns = CeilDiv(n, count);
  else
    columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  if (columns == 0) return static_cast<float>(padding.horizontal());
  // Each column brings a spacing and the last one is taken off: 3 columns of 100 with 10 between
  // them want 320 plus padding.
  return padding.horizontal() + (cellSize.x + spacing.x) * columns - spacing.x;
}

float GridLayoutGroup::preferredHeight() const {
  int n = static_cast<int>(LayoutChildren().size());
  int rows;
  if (constraint == Constraint::FixedColumnCount)
    rows = CeilDiv(n, std::max(1, constraintCount));
  else if (constraint == Constraint::FixedRowCount)
    rows = std::max(1, constraintCount);
  else
    rows = CeilDiv(n, FitCount(transform().rect().width - padding.horizontal(), cellSize.x, spacing.x));
  // An empty grid wants its padding, not padding minus one spacing.
  if (rows == 0) return static_cast<float>(padding.vertical());
  return padding.vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
}

void GridLayoutGroup::SetLayout() {
  std::vector<Transform*> children = LayoutChildren();
  int n = static_cast<int>(children.size());
  if (n == 0) return;
  Shape s = Plan(n);
  Rect r = transform().rect();
  Vec2 required{s.usedX * cellSize.x + (s.usedX - 1) * spacing.x, s.usedY * cellSize.y + (s.usedY - 1) * spacing.y};
  int align = static_cast<int>(childAlignment);
  // The anchor's number is read as row * 3 + column, so 5 gives alignX 1 and alignY 0.5. The enum
  // must keep that order.
  float alignX = (align % 3) * 0.5f, alignY = (align / 3) * 0.5f;
  // The block of cells sits inside the padding, the surplus split by the alignment.
  float startX = padding.left + (r.width - required.x - padding.horizontal()) * alignX;
  float startY = padding.top + (r.height - required.y - padding.vertical()) * alignY;
  bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
  bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
  for (int i = 0; i < n; ++i) {
    // With 3 cells per line, child 4 lands at x 1, y 1 when filling horizontally; a vertical fill
    // swaps the roles of quotient and remainder.
    int x = startAxis == Axis::Horizontal ? i % s.perMainAxis : i / s.perMainAxis;
    int y = startAxis == Axis::Horizontal ? i / s.perMainAxis : i % s.perMainAxis;
    if (fromRight) x = s.usedX - 1 - x;
    if (fromBottom) y = s.usedY - 1 - y;
    float left = startX + (cellSize.x + spacing.x) * x;  // inset from the left edge
    float top = startY + (cellSize.y + spacing.y) * y;   // inset from the top edge
    Transform* c = children[i];
    c->anchorMin = {0, 1};
    c->anchorMax = {0, 1};
    c->sizeDelta = cellSize;
    // The position is that of the child's pivot, measured from the top left corner with y pointing
    // up: a 100 by 100 cell at inset 0, 0 with a centred pivot gets (50, -50).
    c->anchoredPosition = {left + cellSize.x * c->pivot.x, -top - cellSize.y * (1 - c->pivot.y)};
  }
}

}  // namespace tesserae
