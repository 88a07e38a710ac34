/*
 * Draws a miniature of the board with one number's remaining tiles marked, and turns a tap on it
 * into a camera flight. Open renders a fresh texture for the number selected at that moment and
 * then shows it; nothing redraws it while it is up. A click becomes a fraction of the drawn
 * picture, which FlyTo scales to a point on the board.
 */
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
  // Only red is read, since the input is a grey. The result runs from 0.55 for black to 0.85 for
  // white.
  const float l = 0.55f + 0.3f * g.r;
  return Color32::From({l, l, l, 1});
}

}  // namespace

std::vector<int> OverviewMap::Marked(const Board& board, int number) {
  std::vector<int> out;
  const TileModel& m = board.model();
  // An unknown number gives an empty list, and Render then draws no marks.
  if (!m.HasNumber(number)) return out;
  for (const int32_t* t = m.TilesOfBegin(number); t != m.TilesOfEnd(number); ++t)
    if (!m.Painted(static_cast<size_t>(*t))) out.push_back(*t);
  std::sort(out.begin(), out.end());
  return out;
}

int OverviewMap::ScaleFor(int pictureSize) {
  // Rounds up so the map has at least kMinSide texels a side: size 50 gives 305 / 50 = 6, a map of
  // 300. From size 256 on the scale is 1.
  return pictureSize > 0 ? std::max(1, (kMinSide + pictureSize - 1) / pictureSize) : 1;
}

std::shared_ptr<Texture> OverviewMap::Render(const Board& board, int number, int scale) {
  const TileModel& m = board.model();
  const int side = std::max(1, m.size * scale);
  // Written as plain pixels, made a texture once: a texel write through the texture
  // costs several times more.
  std::vector<Color32> pixels(static_cast<size_t>(side) * static_cast<size_t>(side));
  auto set = [&](int x, int y, Color32 c) { pixels[static_cast<size_t>(y) * static_cast<size_t>(side) + x] = c; };
  auto fill = [&](int px, int py, Color32 c) {
    for (int y = py * scale; y < (py + 1) * scale; ++y)
      for (int x = px * scale; x < (px + 1) * scale; ++x) set(x, y, c);
  };
  std::vector<Color32> palette;
  for (Color c : board.colors) palette.push_back(Color32::From(c));
  Color32 lastGray{}, lastUnpainted = Unpainted(lastGray);
  for (size_t i = 0; i < m.count; ++i) {
    // A number of 0 wraps round to the largest size_t, fails the palette test below and is drawn
    // grey.
    const size_t k = static_cast<size_t>(m.number[i]) - 1;
    Color32 c;
    if (m.Painted(i) && k < palette.size()) {
      c = palette[k];
    } else {
      const Color32 gray = m.Gray(i);
      // Converts only when the grey differs from the last one converted; the pair starts out
      // matching, so the first tile needs no special case.
      if (!(gray == lastGray)) lastGray = gray, lastUnpainted = Unpainted(gray);
      c = lastUnpainted;
    }
    fill(m.X(i), m.Y(i), c);
  }
  const std::vector<int> marked = Marked(board, number);
  // A ring around each mark, a few texels out, drawn first so that marks lying close
  // together stay whole.
  const float radius = std::max(3.0f, 2.5f * static_cast<float>(scale)), width = std::max(1.2f, radius / 3);
  // Scale 6 gives radius 15 and width 5: white from 10 to 15 texels out, kRing from 15 to 20.
  // Above kMaxRinged the condition fails at once and no ring is drawn.
  for (size_t n = 0; n < marked.size() && marked.size() <= kMaxRinged; ++n) {
    const size_t i = static_cast<size_t>(marked[n]);
    const float cx = (m.X(i) + 0.5f) * scale, cy = (m.Y(i) + 0.5f) * scale;
    const int r = static_cast<int>(radius + width) + 1;
    for (int y = std::max(0, static_cast<int>(cy) - r); y <= std::min(side - 1, static_cast<int>(cy) + r); ++y)
      for (int x = std::max(0, static_cast<int>(cx) - r); x <= std::min(side - 1, static_cast<int>(cx) + r); ++x) {
        const float dx = x + 0.5f - cx, dy = y + 0.5f - cy, d2 = dx * dx + dy * dy;
        if (d2 >= radius * radius && d2 <= (radius + width) * (radius + width))
          set(x, y, kRing);
        else if (d2 >= (radius - width) * (radius - width) && d2 < radius * radius)
          set(x, y, kRingInner);
      }
  }
  for (int t : marked) fill(m.X(static_cast<size_t>(t)), m.Y(static_cast<size_t>(t)), kMark);
  auto tex = Texture::FromPixels(side, side, std::move(pixels));
  tex->filterMode = FilterMode::Point;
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

void OverviewMap::OnDisable() {
  // When a parent was hidden, root's own flag is still on and would bring the map back with the
  // parent, so it is cleared here.
  if (root && root->activeSelf()) root->SetActive(false);
}

void OverviewMap::FlyTo(Vec2 uv) {
  Close();
  if (!board || board->size <= 0) return;
  const Vec3 o = board->transform().position();
  const float edge = static_cast<float>(board->size) * Tile::size;
  const Vec2 at{o.x + Clamp01(uv.x) * edge, o.y + Clamp01(uv.y) * edge};
  // The smaller half-height is the closer view, so a camera already nearer than NumbersSize is not
  // pulled back.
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
