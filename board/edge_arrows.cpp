#include "board/edge_arrows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "board/board.h"
#include "board/board_view.h"
#include "board/tile.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

int SectorOf(float angle) {
  int s = static_cast<int>(std::lround(angle / (kTwoPi / EdgeArrows::kSectors)));
  return ((s % EdgeArrows::kSectors) + EdgeArrows::kSectors) % EdgeArrows::kSectors;
}

// A round badge with a white arrowhead pointing at `angle`, antialiased.
std::shared_ptr<Sprite> MakeArrowSprite(float angle) {
  constexpr int kSize = 96, kSamples = 4;
  const float c = std::cos(angle), s = std::sin(angle);
  auto tex = Texture::Create(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float cover = 0, ink = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          Vec2 p{x + (sx + 0.5f) / kSamples - kSize / 2.0f, y + (sy + 0.5f) / kSamples - kSize / 2.0f};
          if (p.x * p.x + p.y * p.y > 46.0f * 46.0f) continue;
          cover += 1;
          // In the arrow's frame: u along the arrow, v across it.
          float u = p.x * c + p.y * s, v = -p.x * s + p.y * c;
          bool head = u <= 26 && u >= -6 && std::fabs(v) <= (26 - u) * 0.8f;
          bool shaft = u < -6 && u >= -26 && std::fabs(v) <= 7;
          if (head || shaft) ink += 1;
        }
      if (cover == 0) continue;
      const Color back{0.10f, 0.35f, 0.95f, 1}, white{1, 1, 1, 1};
      Color col = Color::Lerp(back, white, ink / cover);
      col.a = cover / (kSamples * kSamples) * 0.92f;
      tex->SetPixel(x, y, col);
    }
  return Sprite::Create(tex);
}

// Bit k set where tile i + k (k < 64) is not painted and has `number`: each eight
// status bytes' painted bits packed into a byte, then the number of each tile left.
uint64_t LeftOf(const TileModel& m, size_t i, uint16_t number) {
  static_assert(TileModel::kPainted == 1);
  constexpr uint64_t kAllPainted = 0x0101010101010101ull * TileModel::kPainted;
  uint64_t left = 0;
  for (int k = 0; k < 8; ++k) {
    uint64_t eight;
    std::memcpy(&eight, &m.status[i + 8 * static_cast<size_t>(k)], 8);
    left |= ((~eight & kAllPainted) * 0x0102040810204080ull) >> 56 << (8 * k);
  }
  uint64_t mine = 0;
  for (uint64_t bits = left; bits != 0; bits &= bits - 1) {
    const int k = std::countr_zero(bits);
    if (m.number[i + static_cast<size_t>(k)] == number) mine |= uint64_t{1} << k;
  }
  return mine;
}

}  // namespace

bool EdgeArrows::FewLeft(int left, int total) { return left > 0 && (left <= kFewTiles || left * 100 < total); }

std::vector<EdgeArrows::Arrow> EdgeArrows::Compute(const Board& board, const Camera& camera, int number, Rect free,
                                                   float inset, LeftTiles* kept) {
  std::vector<Arrow> out;
  const TileModel& m = board.model();
  if (!m.HasNumber(number) || free.width <= 2 * inset || free.height <= 2 * inset) return out;
  auto left = board.numTiles.find(number);
  const int total = static_cast<int>(m.TilesOfEnd(number) - m.TilesOfBegin(number));
  if (left == board.numTiles.end() || !FewLeft(left->second, total)) return out;

  const Vec2 centre = free.center();
  struct Best {
    float distance = -1;
    int tile = -1;
    Vec2 towards;
  };
  Best best[kSectors];
  // A number's unpainted tiles only ever go down while its picture is open: the kept
  // list loses the painted ones, and is made again from the whole number when its count
  // no longer matches (another number, another picture).
  LeftTiles scratch;
  LeftTiles& l = kept ? *kept : scratch;
  std::erase_if(l.tiles,
                [&](int32_t t) { return static_cast<size_t>(t) >= m.count || m.Painted(static_cast<size_t>(t)); });
  if (l.model != &m || l.number != number || l.tiles.size() != static_cast<size_t>(left->second)) {
    l = {&m, number, {}};
    l.tiles.reserve(static_cast<size_t>(left->second));
    if (static_cast<size_t>(total) * 8 < m.count) {
      for (const int32_t* t = m.TilesOfBegin(number); t != m.TilesOfEnd(number); ++t)
        if (!m.Painted(static_cast<size_t>(*t))) l.tiles.push_back(*t);
    } else {
      // Most of the picture: its status bytes 64 at a time pass over the painted ones
      // (after a big fill, most), where the number's list is four bytes a tile. The
      // first frame of a big fill's spread comes here.
      size_t i = 0;
      for (; i + 64 <= m.count; i += 64)
        for (uint64_t left = LeftOf(m, i, static_cast<uint16_t>(number)); left != 0; left &= left - 1)
          l.tiles.push_back(static_cast<int32_t>(i + static_cast<size_t>(std::countr_zero(left))));
      for (; i < m.count; ++i)
        if (!m.Painted(i) && m.number[i] == number) l.tiles.push_back(static_cast<int32_t>(i));
    }
  }
  // The board's and the camera's places read once: every frame of a fill's spread
  // looks at each tile left.
  const Vec3 origin = board.transform().position();
  const Camera::ToScreen toScreen = camera.WorldToScreen();
  for (const int32_t* t = l.tiles.data(); t != l.tiles.data() + l.tiles.size(); ++t) {
    Vec2 w = BoardView::TileCentre(m, origin, *t);
    Vec3 s = toScreen({w.x, w.y, 0});
    if (s.x >= free.x && s.x <= free.x + free.width && s.y >= free.y && s.y <= free.y + free.height) continue;
    Vec2 d{s.x - centre.x, s.y - centre.y};
    float distance = std::sqrt(d.x * d.x + d.y * d.y);
    Best& b = best[SectorOf(std::atan2(d.y, d.x))];
    if (b.tile < 0 || distance < b.distance) b = {distance, *t, d};
  }
  const float halfW = free.width / 2 - inset, halfH = free.height / 2 - inset;
  for (const Best& b : best) {
    if (b.tile < 0) continue;
    // Where the ray from the centre towards the tile leaves the inset area.
    float tx = b.towards.x != 0 ? halfW / std::fabs(b.towards.x) : INFINITY;
    float ty = b.towards.y != 0 ? halfH / std::fabs(b.towards.y) : INFINITY;
    float t = std::min(tx, ty);
    out.push_back(
        {{centre.x + b.towards.x * t, centre.y + b.towards.y * t}, std::atan2(b.towards.y, b.towards.x), b.tile});
  }
  return out;
}

Rect EdgeArrows::FreeArea() const {
  const Screen& screen = const_cast<EdgeArrows*>(this)->world().screen;
  float bottom = paletteBar ? paletteBar->WorldRect().y + paletteBar->WorldRect().height : 0;
  float right = static_cast<float>(screen.width);
  // A palette down the right side (pivoted at its right edge) leaves the bottom free.
  if (paletteBar && paletteBar->pivot.x == 1) {
    bottom = 0;
    right = paletteBar->WorldRect().x;
  }
  float top = topBar ? topBar->WorldRect().y : static_cast<float>(screen.height);
  return {0, bottom, std::max(0.0f, right), std::max(0.0f, top - bottom)};
}

GameObject* EdgeArrows::ArrowObject(size_t i) {
  while (objects_.size() <= i) {
    GameObject* o = world().CreateUIObject("EdgeArrow_" + std::to_string(objects_.size()), gameObject());
    Transform& tr = o->transform();
    tr.anchorMin = tr.anchorMax = tr.pivot = {0.5f, 0.5f};
    auto* image = o->AddComponent<Image>();
    auto* button = o->AddComponent<Button>();
    button->targetGraphic = image;
    const size_t index = objects_.size();
    button->onClick.AddListener([this, index] { FlyTo(index); });
    o->SetActive(false);
    objects_.push_back(o);
  }
  return objects_[i];
}

void EdgeArrows::FlyTo(size_t i) {
  if (!board || i >= arrows_.size()) return;
  const BoardView from = BoardView::Current(*board);
  const int tile = arrows_[i].tile;
  BoardView::Fly(*board, gameObject(),
                 {BoardView::TileCentre(*board, tile), std::min(from.size, BoardView::NumbersSize(*board))},
                 kFlySeconds);
}

void EdgeArrows::LateUpdate() {
  arrows_.clear();
  if (board && board->boardCam && !board->isGameComplete && board->gameObject()->activeInHierarchy()) {
    World& w = world();
    float scale = 1;
    for (Transform* t = &transform(); t; t = t->parent())
      if (auto* scaler = t->gameObject->GetComponent<CanvasScaler>()) scale = scaler->scaleFactor();
    const float sidePx = kArrowCssPx * w.screen.pixelRatio;
    arrows_ = Compute(*board, *board->boardCam, GameState::selectedNumber, FreeArea(), sidePx / 2 + 4, &left_);
    if (sprites_.empty())
      for (int s = 0; s < kSectors; ++s) sprites_.push_back(MakeArrowSprite(kTwoPi * s / kSectors));
    for (size_t i = 0; i < arrows_.size(); ++i) {
      GameObject* o = ArrowObject(i);
      Transform& tr = o->transform();
      tr.sizeDelta = {sidePx / scale, sidePx / scale};
      tr.SetPosition({arrows_[i].at.x, arrows_[i].at.y, 0});
      o->GetComponent<Image>()->sprite = sprites_[static_cast<size_t>(SectorOf(arrows_[i].angle))];
      if (!o->activeSelf()) o->SetActive(true);
    }
  }
  for (size_t i = arrows_.size(); i < objects_.size(); ++i)
    if (objects_[i]->activeSelf()) objects_[i]->SetActive(false);
}

}  // namespace tesserae
