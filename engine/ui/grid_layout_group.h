// Lays out the active children of its object in a grid of equal cells, in sibling
// order, during the layout pass (before raycasts and before rendering).
//
// Implements: cell size, spacing, padding, the four start corners, horizontal or
// vertical fill order, child alignment of the whole block inside the rect, and a
// flexible, fixed-column or fixed-row count. Each child gets anchors (0, 1), size =
// cellSize and an anchoredPosition, keeping its own pivot. preferredWidth/Height give
// the size the grid wants, for sizing a scroll view's content.
// Lacks: per-child layout elements (ignore layout, flexible sizes), content size
// fitting (callers size the rect from preferredHeight themselves).
#pragma once
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"

namespace tesserae {

class Transform;

class GridLayoutGroup : public Component, public ILayoutController {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  struct Padding {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
  };

  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Padding padding;
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;  // read as at least 1

  void SetLayout() override;
  // The children the grid places: active, rect, in sibling order.
  std::vector<Transform*> LayoutChildren() const;
  // Padding plus the columns the grid wants (fixed count, or enough rows for a fixed
  // row count, or a square-ish √n when flexible).
  float preferredWidth() const;
  // Padding plus the rows the children fill (flexible: at the rect's current width).
  float preferredHeight() const;
  // Columns and rows the children occupy with the current rect.
  int columnCount() const { return Plan(static_cast<int>(LayoutChildren().size())).usedX; }
  int rowCount() const { return Plan(static_cast<int>(LayoutChildren().size())).usedY; }

 private:
  struct Shape {
    int perMainAxis = 1;       // cells along the start axis before wrapping
    int usedX = 0, usedY = 0;  // columns and rows occupied
  };
  Shape Plan(int children) const;
  // Cells of `cell` with `space` between them that fit in `available` (at least 1).
  static int FitCount(float available, float cell, float space);
};

}  // namespace tesserae
