/*
 * Walks a unit grid from one point's cell to the other's, at each step crossing whichever grid
 * line the segment meets first.
 */
#include "engine/grid_line.h"

#include <cmath>
#include <limits>

namespace tesserae {

void GridLine::Supercover(Vec2 a, Vec2 b, std::vector<std::pair<int, int>>& out, size_t maxCells) {
  int x = static_cast<int>(std::floor(a.x)), y = static_cast<int>(std::floor(a.y));
  const int endX = static_cast<int>(std::floor(b.x)), endY = static_cast<int>(std::floor(b.y));
  const float dx = b.x - a.x, dy = b.y - a.y;
  const int stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
  // With no movement along an axis its crossing stays at infinity, so the other axis is the one
  // stepped.
  constexpr float kNever = std::numeric_limits<float>::infinity();
  // Distance along the segment (0 to 1) to the next vertical and horizontal grid line.
  const float deltaX = dx != 0 ? std::fabs(1 / dx) : kNever, deltaY = dy != 0 ? std::fabs(1 / dy) : kNever;
  // From (0.25, 0.5) to (2.25, 1.5), nextX is 0.75 * 0.5 = 0.375 and nextY is 0.5 * 1 = 0.5, so x
  // steps first.
  float nextX = dx != 0 ? ((stepX > 0 ? x + 1 - a.x : a.x - x) * deltaX) : kNever;
  float nextY = dy != 0 ? ((stepY > 0 ? y + 1 - a.y : a.y - y) * deltaY) : kNever;
  out.emplace_back(x, y);
  // Both distances gather float rounding as they are summed, so a corner is matched within a
  // tolerance.
  constexpr float kTie = 1e-6f;
  for (size_t n = 1; (x != endX || y != endY) && n < maxCells; ++n) {
    if (std::fabs(nextX - nextY) <= kTie) {
      // Through a corner: both cells beside it, then the diagonal one.
      out.emplace_back(x + stepX, y);
      out.emplace_back(x, y + stepY);
      x += stepX;
      y += stepY;
      nextX += deltaX;
      nextY += deltaY;
    } else if (nextX < nextY) {
      x += stepX;
      nextX += deltaX;
    } else {
      y += stepY;
      nextY += deltaY;
    }
    out.emplace_back(x, y);
  }
}

}  // namespace tesserae
