#include "board/overview_map.h"

#include <algorithm>

#include "board/board.h"
#include "board/board_view.h"
#include "board/tile.h"
#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "services/game_state.h"

namespace tesserae {

namespace {

// Unpainted tiles: their grey, flattened towards a mid grey so the colours and the
// marks stand out.
Color32 Unpainted(Color32 gray) {
  const Color g = gray.ToColor();
  const float l = 0.55f + 0.3f * g.r;
  return Color32::From({l, l, l, 1});
}

}  // namespace

std::vector<int> OverviewMap::Marked(const Board& board, int number) {
  std::vector<int> out;
  const TileModel& m = board.model();
  if (!m.HasNumber(number)) return out;
  for (const int32_t* t = m.TilesOfBegin(number); t != m.TilesOfEnd(number); ++t)
    if (!m.Painted(static_cast<size_t>(*t))) out.push_back(*t);
  std::sort(out.begin(), out.end());
  return out;
}

int OverviewMap::ScaleFor(int pictureSize) {
  return pictureSize > 0 ? std::max(1, (kMinSide + pictureSize - 1) / pictureSize) : 1;
}

std::shared_ptr<Texture> OverviewMap::Render(const Board& board, int number, int scale) {
  const TileModel& m = board.model();
  const int side = std::max(1, m.size * scale);
  auto tex = Texture::Create(side, side);
  tex->filterMode = FilterMode::Point;
  auto fill = [&](int px, int py, Color32 c) {
    for (int y = py * scale; y < (py + 1) * scale; ++y)
      for (int x = px * scale; x < (px + 1) * scale; ++x) tex->SetPixel32(x, y, c);
  };
  for (size_t i = 0; i < m.count; ++i) {
    const int k = m.number[i];
    Color32 c = m.Painted(i) && static_cast<size_t>(k - 1) < board.colors.size()
                    ? Color32::From(board.colors[static_cast<size_t>(k - 1)])
                    : Unpainted(m.Gray(i));
    fill(m.X(i), m.Y(i), c);
  }
  const std::vector<int> marked = Marked(board, number);
  // A ring around each mark, a few texels out, drawn first so that marks lying close
  // together stay whole.
  const float radius = std::max(3.0f, 2.5f * static_cast<float>(scale)), width = std::max(1.2f, radius / 3);
  for (int t : marked) {
    const size_t i = static_cast<size_t>(t);
    const float cx = (m.X(i) + 0.5f) * scale, cy = (m.Y(i) + 0.5f) * scale;
    const int r = static_cast<int>(radius + width) + 1;
    for (int y = std::max(0, static_cast<int>(cy) - r); y <= std::min(side - 1, static_cast<int>(cy) + r); ++y)
      for (int x = std::max(0, static_cast<int>(cx) - r); x <= std::min(side - 1, static_cast<int>(cx) + r); ++x) {
        const float dx = x + 0.5f - cx, dy = y + 0.5f - cy, d2 = dx * dx + dy * dy;
        if (d2 >= radius * radius && d2 <= (radius + width) * (radius + width))
          tex->SetPixel32(x, y, kRing);
        else if (d2 >= (radius - width) * (radius - width) && d2 < radius * radius)
          tex->SetPixel32(x, y, kRingInner);
      }
  }
  for (int t : marked) fill(m.X(static_cast<size_t>(t)), m.Y(static_cast<size_t>(t)), kMark);
  return tex;
}

void OverviewMap::Open() {
  if (!board || !picture || board->tiles().empty()) return;
  const int scale = ScaleFor(board->size);
  picture->sprite = Sprite::Create(Render(*board, GameState::selectedNumber, scale));
  picture->preserveAspect = true;
  (root ? root : gameObject())->SetActive(true);
}

void OverviewMap::Close() { (root ? root : gameObject())->SetActive(false); }

bool OverviewMap::IsOpen() const { return const_cast<OverviewMap*>(this)->gameObject()->activeInHierarchy(); }

void OverviewMap::FlyTo(Vec2 uv) {
  Close();
  if (!board || board->size <= 0) return;
  const Vec3 o = board->transform().position();
  const float edge = static_cast<float>(board->size) * Tile::size;
  const Vec2 at{o.x + Clamp01(uv.x) * edge, o.y + Clamp01(uv.y) * edge};
  const float size = std::min(BoardView::Current(*board).size, BoardView::NumbersSize(*board));
  // The flight runs on the board: this object is hidden now.
  BoardView::Fly(*board, board->gameObject(), {at, size}, kFlySeconds);
}

void OverviewMap::OnPointerClick(PointerEventData& e) {
  if (!picture) return;
  const Rect r = picture->DrawingRect();
  if (r.width <= 0 || r.height <= 0) return;
  FlyTo({(e.position.x - r.x) / r.width, (e.position.y - r.y) / r.height});
}

}  // namespace tesserae
