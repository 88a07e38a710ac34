#include "board/fill_tool.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>

#include "audio/sound.h"
#include "board/board.h"
#include "board/tile.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "services/cutils.h"
#include "services/game_state.h"
#include "services/toast.h"

namespace tesserae {

namespace {

// A tile's place in a fill: x << 16 | y (pictures are at most 8192 a side).
uint32_t Pack(int x, int y) { return static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y); }
int X(uint32_t packed) { return static_cast<int>(packed >> 16); }
int Y(uint32_t packed) { return static_cast<int>(packed & 0xFFFF); }

}  // namespace

void FillTool::Start() {
  TButton::Start();
  SetIsOn(CUtils::GetBool(prefKey, false));
}

void FillTool::OnButtonClick() {
  TButton::OnButtonClick();
  CUtils::SetBool(prefKey, isOn);
}

bool FillTool::Tap(const Tile& tile) {
  if (!isOn || !board || !tile || GameState::continuousPaint) return false;
  if (tile.isPainted()) return true;
  if (tile.number() != GameState::selectedNumber) return false;
  Fill(tile);
  return true;
}

namespace {

// One step of a breadth-first search over a bitmap of the tiles it may still take: the
// tiles of `ring`'s four neighbours (left, right, below, above, in `ring`'s order)
// whose bit is set go to `next`, and their bits are cleared. In a dense model a
// neighbour's index is the tile's plus or minus one (a row) or the size (a column).
template <bool kDense>
void ExpandIn(const TileModel& m, std::vector<uint64_t>& open, std::span<const uint32_t> ring,
              std::vector<uint32_t>& next) {
  const int size = m.size;
  uint64_t* bits = open.data();
  auto reach = [&](int32_t i, uint32_t packed) {
    if constexpr (!kDense)
      if (i < 0) return;
    uint64_t& word = bits[static_cast<size_t>(i) >> 6];
    const uint64_t bit = uint64_t{1} << (i & 63);
    if (!(word & bit)) return;
    word &= ~bit;
    next.push_back(packed);
  };
  for (uint32_t tile : ring) {
    const int x = X(tile), y = Y(tile);
    if constexpr (kDense) {
      const int32_t i = x * size + y;
      if (x > 0) reach(i - size, tile - (1u << 16));
      if (x + 1 < size) reach(i + size, tile + (1u << 16));
      if (y > 0) reach(i - 1, tile - 1);
      if (y + 1 < size) reach(i + 1, tile + 1);
    } else {
      if (x > 0) reach(m.IndexAt(x - 1, y), tile - (1u << 16));
      if (x + 1 < size) reach(m.IndexAt(x + 1, y), tile + (1u << 16));
      if (y > 0) reach(m.IndexAt(x, y - 1), tile - 1);
      if (y + 1 < size) reach(m.IndexAt(x, y + 1), tile + 1);
    }
  }
}

void Expand(const TileModel& m, std::vector<uint64_t>& open, std::span<const uint32_t> ring,
            std::vector<uint32_t>& next) {
  next.clear();
  if (m.dense)
    ExpandIn<true>(m, open, ring, next);
  else
    ExpandIn<false>(m, open, ring, next);
}

}  // namespace

namespace {
constexpr size_t kRuns = 4096;  // the most runs of tiles handed to the layers at once
}  // namespace

size_t FillTool::Fill(const Tile& start) {
  if (!board || !start || start.board() != board || start.isPainted()) return 0;
  Board& b = *board;
  const TileModel& m = b.model();
  const uint16_t number = static_cast<uint16_t>(start.number());
  const size_t first = static_cast<size_t>(start.index());
  Spread s;
  s.number = number;
  s.startTime = world().time.time;
  size_t rings = 0;
  try {
    // The search looks at a bitmap of the tiles it may take (the number's unpainted
    // ones), not at the model: a breadth-first front runs along diagonals, and each
    // look at the model's columns was a cache line of its own. The bitmap is made along
    // the model when the number is most of the picture, else from the number's own
    // tiles (in index order), so it costs about the number's size at most. Taking a
    // tile clears its bit.
    open_.assign((m.count + 63) / 64, 0);
    const size_t ofNumber =
        m.HasNumber(number) ? static_cast<size_t>(m.TilesOfEnd(number) - m.TilesOfBegin(number)) : 0;
    if (ofNumber * 2 >= m.count) {
      for (size_t i = 0; i < m.count; ++i)
        open_[i >> 6] |= static_cast<uint64_t>(m.number[i] == number && !m.Painted(i)) << (i & 63);
    } else if (ofNumber > 0) {
      size_t w = 0;
      uint64_t open = 0;
      for (const int32_t* t = m.TilesOfBegin(number); t != m.TilesOfEnd(number); ++t) {
        const size_t i = static_cast<size_t>(*t);
        if ((i >> 6) != w) open_[w] |= open, w = i >> 6, open = 0;
        open |= static_cast<uint64_t>(!m.Painted(i)) << (i & 63);
      }
      open_[w] |= open;
    }
    if (!((open_[first >> 6] >> (first & 63)) & 1)) return 0;
    // First the region alone: its bits are those the search clears.
    s.region = open_;
    open_[first >> 6] &= ~(uint64_t{1} << (first & 63));
    ring_.assign(1, Pack(start.x(), start.y()));
    while (!ring_.empty()) {
      ++rings;
      s.total += ring_.size();
      Expand(m, open_, ring_, next_);
      ring_.swap(next_);
    }
    for (size_t w = 0; w < s.region.size(); ++w) s.region[w] ^= open_[w];
    // Then everything painting and showing it takes: the same search again keeps to
    // the rings' memory it already has, and the recording has room for every paint.
    b.timeLapse.Reserve(s.total);
    spreads_.reserve(spreads_.size() + 1);
    s.ring.reserve(1);
    runs_.reserve(std::min(s.total, kRuns));
    // The frame's bitmap by rows, clear between frames.
    rowWords_ = (static_cast<size_t>(m.size) + 63) / 64;
    if (rows_.size() != rowWords_ * static_cast<size_t>(m.size))
      rows_.assign(rowWords_ * static_cast<size_t>(m.size), 0);
  } catch (const std::bad_alloc&) {
    Log::Error("FillTool: not enough memory to fill a region of number " + std::to_string(number));
    Toast::Say(kOutOfMemory, 2);
    return 0;
  }

  // The region painted in breadth-first order from the tap, a ring at a time.
  std::copy(s.region.begin(), s.region.end(), open_.begin());
  open_[first >> 6] &= ~(uint64_t{1} << (first & 63));
  ring_.assign(1, Pack(start.x(), start.y()));
  b.layersHeld = true;
  std::array<int32_t, 256> tiles;
  while (!ring_.empty()) {
    for (size_t k = 0; k < ring_.size(); k += tiles.size()) {
      const size_t n = std::min(tiles.size(), ring_.size() - k);
      for (size_t t = 0; t < n; ++t) tiles[t] = m.IndexAt(X(ring_[k + t]), Y(ring_[k + t]));
      b.PaintTiles(std::span(tiles.data(), n));
    }
    Expand(m, open_, ring_, next_);
    ring_.swap(next_);
  }
  b.layersHeld = false;
  // The region leaves the highlight at once, where the number's tiles left keep it:
  // the highlight shows what is still to paint. Its texels are two more textures a
  // tile, too many for the spread's frames on top of the colour and the cover.
  if (b.HighlightedNumber() == number && s.total > 1) {
    MarkRegion(s.region);
    ShowMarked(number, &Board::UnHighlightFilled);
  }

  s.seconds = std::min<double>(spreadSeconds, static_cast<double>(rings) * ringSeconds);
  b.ShowPainted(start.index());
  s.region[first >> 6] &= ~(uint64_t{1} << (first & 63));
  s.ring.assign(1, Pack(start.x(), start.y()));
  s.inRing = 1;
  s.shown = 1;
  const size_t filled = s.total;
  if (s.shown < filled) spreads_.push_back(std::move(s));

  if (Sound::instance)
    Sound::instance->Play(Sound::Others::Fill, 1.0f);
  else
    Log::Warning("FillTool: no sound player for the fill sound");
  return filled;
}

void FillTool::Advance(Spread& s, double now) {
  const size_t n = s.total;
  const double t = s.seconds > 0 ? (now - s.startTime) / s.seconds : 1;
  const size_t due = t >= 1 ? n : std::clamp(static_cast<size_t>(std::ceil(t * static_cast<double>(n))), s.shown, n);
  // The showing search goes on from where it stopped, in the fill's own order, and
  // marks the frame's tiles in a bitmap by picture rows; the layers get them from it
  // row by row (ShowMarked).
  const TileModel& m = board->model();
  try {
    while (s.shown < due) {
      if (s.inRing == s.ring.size()) {
        Expand(m, s.region, s.ring, s.next);
        s.ring.swap(s.next);
        s.inRing = 0;
        if (s.ring.empty()) break;  // cannot happen while tiles are due; stops a loop if it did
      }
      const size_t take = std::min(due - s.shown, s.ring.size() - s.inRing);
      Mark(std::span(s.ring).subspan(s.inRing, take));
      s.inRing += take;
      s.shown += take;
    }
  } catch (const std::bad_alloc&) {
    ShowMarked(s.number, &Board::ShowFilled);
    ShowRest(s);
    return;
  }
  ShowMarked(s.number, &Board::ShowFilled);
  if (s.shown < due) s.shown = n;  // the region ran out early: nothing is left to show
}

void FillTool::Mark(std::span<const uint32_t> tiles) {
  uint64_t* rows = rows_.data();
  for (uint32_t tile : tiles) {
    const uint32_t x = tile >> 16, y = tile & 0xFFFF;
    rows[y * rowWords_ + (x >> 6)] |= uint64_t{1} << (x & 63);
    marked_.y0 = std::min(marked_.y0, y), marked_.y1 = std::max(marked_.y1, y);
    marked_.w0 = std::min(marked_.w0, x >> 6), marked_.w1 = std::max(marked_.w1, x >> 6);
  }
}

namespace {

// a[c]'s bit r goes to a[r]'s bit c.
void Transpose64(std::array<uint64_t, 64>& a) {
  uint64_t m = 0x00000000FFFFFFFFull;
  for (int j = 32; j != 0; j >>= 1, m ^= m << j)
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      const uint64_t t = ((a[static_cast<size_t>(k)] >> j) ^ a[static_cast<size_t>(k | j)]) & m;
      a[static_cast<size_t>(k)] ^= t << j;
      a[static_cast<size_t>(k | j)] ^= t;
    }
}

// `count` bits (at most 64) of `bits` from bit `at`.
uint64_t BitsAt(const std::vector<uint64_t>& bits, size_t at, size_t count) {
  const size_t w = at >> 6, shift = at & 63;
  uint64_t v = bits[w] >> shift;
  if (shift != 0 && shift + count > 64) v |= bits[w + 1] << (64 - shift);
  return count < 64 ? v & ((uint64_t{1} << count) - 1) : v;
}

}  // namespace

void FillTool::MarkRegion(const std::vector<uint64_t>& region) {
  // A region by tile index is by columns; rows_ is by rows. In a dense model a 64 x 64
  // block of tiles is 64 stretches of a column's bits, turned into 64 of a row's at once.
  const TileModel& m = board->model();
  const size_t size = static_cast<size_t>(m.size);
  if (!m.dense) {
    for (size_t w = 0; w < region.size(); ++w)
      for (uint64_t bits = region[w]; bits; bits &= bits - 1) {
        const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits));
        Mark(std::array{Pack(m.X(i), m.Y(i))});
      }
    return;
  }
  std::array<uint64_t, 64> block;
  for (size_t bx = 0; bx < size; bx += 64)
    for (size_t by = 0; by < size; by += 64) {
      const size_t rows = std::min<size_t>(64, size - by);
      uint64_t any = 0;
      for (size_t c = 0; c < 64; ++c) {
        block[c] = bx + c < size ? BitsAt(region, (bx + c) * size + by, rows) : 0;
        any |= block[c];
      }
      if (!any) continue;
      Transpose64(block);
      for (size_t r = 0; r < rows; ++r) rows_[(by + r) * rowWords_ + bx / 64] |= block[r];
    }
  marked_ = {0, static_cast<uint32_t>(size - 1), 0, static_cast<uint32_t>(rowWords_ - 1)};
}

void FillTool::ShowMarked(int number, Show show) {
  // By picture row, as runs of tiles side by side: in fill order the tiles run along
  // diagonals, and every texel written to the layers' row-major textures was a cache
  // miss of its own; so ordered, a run is a stretch of memory. Within a frame the order
  // does not show. The runs' room was found before the fill painted anything.
  const size_t room = std::max<size_t>(runs_.capacity(), 1);
  runs_.clear();
  auto add = [&](int x, int y, int length) {
    if (!runs_.empty() && runs_.back().y == y && runs_.back().x + runs_.back().length == x) {
      runs_.back().length += length;  // on from the word before
      return;
    }
    if (runs_.size() == room) {
      (board->*show)(runs_, number);
      runs_.clear();
    }
    runs_.push_back({x, y, length});
  };
  for (uint32_t y = marked_.y0; y <= marked_.y1; ++y) {
    uint64_t* row = rows_.data() + y * rowWords_;
    for (uint32_t w = marked_.w0; w <= marked_.w1; ++w) {
      for (uint64_t bits = row[w]; bits;) {
        const int first = std::countr_zero(bits);
        const int length = std::countr_one(bits >> first);
        bits = first + length >= 64 ? 0 : bits & (~uint64_t{0} << (first + length));
        add(static_cast<int>(w * 64) + first, static_cast<int>(y), length);
      }
      row[w] = 0;
    }
  }
  if (!runs_.empty()) (board->*show)(runs_, number);
  runs_.clear();
  marked_ = {};
}

void FillTool::ShowRest(Spread& s) {
  // What a search ring still holds, then every tile the search has not reached, in
  // batches as large as the room already held (a run a tile: ordering takes memory).
  const size_t room = std::max<size_t>(runs_.capacity(), 1);
  runs_.clear();
  auto add = [&](int x, int y) {
    if (runs_.size() == room) {
      board->ShowFilled(runs_, s.number);
      runs_.clear();
    }
    runs_.push_back({x, y, 1});
  };
  for (size_t k = s.inRing; k < s.ring.size(); ++k) add(X(s.ring[k]), Y(s.ring[k]));
  const TileModel& m = board->model();
  for (size_t w = 0; w < s.region.size(); ++w)
    for (uint64_t bits = s.region[w]; bits; bits &= bits - 1) {
      const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits));
      add(m.X(i), m.Y(i));
    }
  if (!runs_.empty()) board->ShowFilled(runs_, s.number);
  runs_.clear();
  s.ring.clear();
  s.inRing = 0;
  s.shown = s.total;
}

void FillTool::StopSpreading() { spreads_.clear(); }

size_t FillTool::Bytes() const {
  size_t n = runs_.capacity() * sizeof(MipTexture::Run) + (ring_.capacity() + next_.capacity()) * sizeof(uint32_t) +
             (open_.capacity() + rows_.capacity()) * sizeof(uint64_t);
  for (const Spread& s : spreads_)
    n += s.region.capacity() * sizeof(uint64_t) + (s.ring.capacity() + s.next.capacity()) * sizeof(uint32_t);
  return n;
}

size_t FillTool::PendingTiles() const {
  size_t n = 0;
  for (const Spread& s : spreads_) n += s.total - s.shown;
  return n;
}

void FillTool::Update() { ShowDue(world().time.time); }

void FillTool::ShowDue(double now) {
  if (spreads_.empty() || !board) return;
  for (Spread& s : spreads_) Advance(s, now);
  std::erase_if(spreads_, [](const Spread& s) { return s.shown >= s.total; });
}

void FillTool::LateUpdate() {
  // Above the palette bar's end, whose height follows its rows; or, with the bar down
  // the right side, left of its foot. Mirrored for the left hand (anchored at the
  // left), the tools keep to the screen's left edge.
  if (!paletteView) return;
  Transform& tr = transform();
  const bool side = paletteView->pivot.x == 1;
  const bool mirrored = tr.pivot.x < 0.5f;
  Vec2 at{edgeInset, paletteView->sizeDelta.y + paletteGap};
  if (side) at = {mirrored ? edgeInset : paletteView->sizeDelta.x + paletteGap, edgeInset};
  if (!mirrored) at.x = -at.x;
  if (tr.anchoredPosition != at) tr.anchoredPosition = at;
  // The other tool: beside this one along the bottom (towards the middle), above it
  // at the side, where the room beside the picture is narrow.
  if (!companion) return;
  Transform& c = *companion;
  if (side) {
    c.anchorMin = c.anchorMax = {0.5f, 1};
    c.pivot = {0.5f, 0};
    c.anchoredPosition = {0, paletteGap};
  } else {
    c.anchorMin = c.anchorMax = {mirrored ? 1.0f : 0.0f, 0};
    c.pivot = {mirrored ? 0.0f : 1.0f, 0};
    c.anchoredPosition = {mirrored ? paletteGap : -paletteGap, 0};
  }
}

}  // namespace tesserae
