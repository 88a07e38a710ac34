#include "board/assist_tap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "board/board.h"

namespace tesserae {

int AssistTap::Redirect(const Board& board, Vec2 point, float reach, int tapped, int number) {
  const TileModel& m = board.model();
  if (tapped < 0 || static_cast<size_t>(tapped) >= m.count || m.number[static_cast<size_t>(tapped)] == number)
    return -1;
  if (!(reach > 0)) return -1;
  // Reach is a few pixels: at most a few tiles either way even zoomed far out.
  const int span = std::min(8, static_cast<int>(std::ceil(reach)));
  const int cx = static_cast<int>(std::floor(point.x)), cy = static_cast<int>(std::floor(point.y));
  float bestMatch = std::numeric_limits<float>::infinity(), bestOther = bestMatch;
  int match = -1;
  for (int x = cx - span; x <= cx + span; ++x)
    for (int y = cy - span; y <= cy + span; ++y) {
      const Tile t = board.TileAt(x, y);
      if (!t || t.index() == tapped) continue;
      // Distance from the touch to the tile's square (0 inside it).
      float dx = std::max({static_cast<float>(x) - point.x, 0.0f, point.x - static_cast<float>(x + 1)});
      float dy = std::max({static_cast<float>(y) - point.y, 0.0f, point.y - static_cast<float>(y + 1)});
      float d = std::sqrt(dx * dx + dy * dy);
      if (t.number() != number) {
        bestOther = std::min(bestOther, d);
      } else if (!t.isPainted() && d < bestMatch) {
        bestMatch = d;
        match = t.index();
      }
    }
  return match >= 0 && bestMatch <= reach && bestMatch <= bestOther ? match : -1;
}

}  // namespace tesserae
