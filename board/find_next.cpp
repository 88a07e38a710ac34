/*
 * Takes the player to an unpainted tile, working from the board's counts and tile lists for each
 * number. Go settles the number through NextUnfinished and Select, asks Nearest for a tile around
 * the view's centre, then hands BoardView a flight with a callback into Pulse. The tile index
 * passes from Nearest to lastTile_ and that callback, and -1 stands for no tile.
 */
#include "board/find_next.h"

#include <cmath>
#include <limits>
#include <memory>

#include "board/board.h"
#include "board/board_view.h"
#include "board/bottom_buttons.h"
#include "engine/game_object.h"
#include "engine/mesh.h"
#include "engine/renderers.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

// Walks only the number's own tile list and compares squared distances, which sort as true
// distances do without a square root. The result stays -1 when all of its tiles are painted.
int FindNext::Nearest(const TileModel& m, int number, float x, float y) {
  if (!m.HasNumber(number)) return -1;
  int best = -1;
  float bestD = std::numeric_limits<float>::infinity();
  for (const int32_t* i = m.TilesOfBegin(number); i != m.TilesOfEnd(number); ++i) {
    const size_t k = static_cast<size_t>(*i);
    if (m.Painted(k)) continue;
    // The half goes from a tile's corner to its centre: the tile at (3, 2) is at distance 0 from
    // (3.5, 2.5).
    float dx = m.X(k) + 0.5f - x, dy = m.Y(k) + 0.5f - y;
    float d = dx * dx + dy * dy;
    if (d < bestD) bestD = d, best = *i;
  }
  return best;
}

int FindNext::NextUnfinished(const Board& b, int from, int step) {
  const int n = static_cast<int>(b.colors.size());
  if (n == 0) return -1;
  for (int k = 1; k <= n; ++k) {
    // Adding n before the second remainder keeps a backward step from going negative: with n = 5,
    // from = 1 and step = -1, (-1 + 5) % 5 + 1 gives 5. At k = n an in-range from comes round to
    // itself, so it is tried last.
    int number = ((from - 1 + step * k) % n + n) % n + 1;
    auto it = b.numTiles.find(number);
    if (it != b.numTiles.end() && it->second > 0) return number;
  }
  return -1;
}

void FindNext::Select(Board& b, BottomButtons* buttons, int number) {
  if (buttons)
    buttons->SetSelectionPosition(number - 1);
  else
    GameState::selectedNumber = number;
  b.Highlight(number);
}

int FindNext::Go() {
  lastTile_ = -1;
  if (!board || board->isGameComplete || board->tiles().size() == 0) return -1;
  int number = GameState::selectedNumber;
  auto it = board->numTiles.find(number);
  if (it == board->numTiles.end() || it->second <= 0) {
    number = NextUnfinished(*board, number, 1);
    if (number < 0) return -1;
    Select(*board, bottomButtons, number);
  }
  const BoardView from = BoardView::Current(*board);
  const Vec3 o = board->transform().position();
  const int tile =
      Nearest(board->model(), number, (from.centre.x - o.x) / Tile::size, (from.centre.y - o.y) / Tile::size);
  if (tile < 0) return -1;
  lastTile_ = tile;
  // The smaller size wins, so a view already closer than NumbersSize is not zoomed out.
  BoardView to{BoardView::TileCentre(*board, tile), std::min(from.size, BoardView::NumbersSize(*board))};
  BoardView::Fly(*board, gameObject(), to, kEaseSeconds, [this, tile] { Pulse(tile); });
  return tile;
}

void FindNext::Pulse(int tile) {
  if (!board || board->tiles().size() <= static_cast<size_t>(tile)) return;
  if (!pulse_) {
    pulse_ = world().CreateObject("FindNextPulse", gameObject());
    auto* r = pulse_->AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>();
    r->material = board->material;
    r->sortingOrder = 3;  // over the highlight, under the errors and numbers
  }
  pulse_->SetActive(true);
  auto mesh = pulse_->GetComponent<MeshRenderer>()->mesh;
  const Vec2 c = BoardView::TileCentre(*board, tile) - board->transform().position().xy();
  GameObject* p = pulse_;
  world().tweens().ValueTo(pulse_, 0, 1, kPulseSeconds,
                           [mesh, c](float t) {
                             // A ring that swells out of the tile and fades.
                             const float inner = Tile::size * (0.5f + 0.6f * t), outer = inner + Tile::size * 0.18f;
                             std::vector<Vec3> v;
                             for (float h : {outer, inner})
                               for (Vec2 d : {Vec2{-1, -1}, Vec2{-1, 1}, Vec2{1, 1}, Vec2{1, -1}})
                                 v.push_back({c.x + d.x * h, c.y + d.y * h, 0});
                             // Emptied before the vertices change, so old indices never stand
                             // beside a new vertex list.
                             mesh->SetIndices({});
                             mesh->SetVertices(std::move(v));
                             // Four bands between the outer (0-3) and inner (4-7) squares.
                             mesh->SetIndices({0, 4, 1, 4, 5, 1, 1, 5, 2, 5, 6, 2, 2, 6, 3, 6, 7, 3, 3, 7, 0, 7, 4, 0});
                             Color k = kPulseColor;
                             k.a *= 1 - t;
                             mesh->SetColors(std::vector<Color>(8, k));
                           },
                           {0, Ease::Linear, [p] { p->SetActive(false); }});
}

}  // namespace tesserae
