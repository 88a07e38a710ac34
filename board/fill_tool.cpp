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
// whose bit is set go to `next`, and their bits are cleared.
void Expand(const TileModel& m, std::vector<uint64_t>& open, std::span<const uint32_t> ring,
            std::vector<uint32_t>& next) {
  const int size = m.size;
  next.clear();
  auto reach = [&](int x, int y) {
    const int32_t i = m.IndexAt(x, y);
    if (i < 0) return;
    uint64_t& word = open[static_cast<size_t>(i) >> 6];
    const uint64_t bit = uint64_t{1} << (i & 63);
    if (!(word & bit)) return;
    word &= ~bit;
    next.push_back(Pack(x, y));
  };
  for (uint32_t tile : ring) {
    const int x = X(tile), y = Y(tile);
    if (x > 0) reach(x - 1, y);
    if (x + 1 < size) reach(x + 1, y);
    if (y > 0) reach(x, y - 1);
    if (y + 1 < size) reach(x, y + 1);
  }
}

}  // namespace

namespace {
constexpr size_t kBatch = size_t{1} << 16;  // tiles handed to the layers at once
constexpr size_t kRestBatch = 4096;         // the least room a fill keeps for them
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
    batch_.reserve(std::min(s.total, kRestBatch));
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
  // hands the layers a bounded batch at a time (a frame after a long stall may owe
  // them the whole region).
  const TileModel& m = board->model();
  batch_.clear();
  try {
    while (s.shown < due) {
      if (s.inRing == s.ring.size()) {
        Expand(m, s.region, s.ring, s.next);
        s.ring.swap(s.next);
        s.inRing = 0;
        if (s.ring.empty()) break;  // cannot happen while tiles are due; stops a loop if it did
      }
      const size_t take = std::min({due - s.shown, s.ring.size() - s.inRing, kBatch - batch_.size()});
      batch_.insert(batch_.end(), s.ring.begin() + static_cast<std::ptrdiff_t>(s.inRing),
                    s.ring.begin() + static_cast<std::ptrdiff_t>(s.inRing + take));
      s.inRing += take;
      s.shown += take;
      if (batch_.size() == kBatch) ShowBatch(s.number);
    }
  } catch (const std::bad_alloc&) {
    ShowRest(s);
    return;
  }
  if (!batch_.empty()) ShowBatch(s.number);
  if (s.shown < due) s.shown = n;  // the region ran out early: nothing is left to show
}

void FillTool::ShowRest(Spread& s) {
  // What a search ring still holds, then every tile the search has not reached, in
  // batches as large as the room already held (unsorted: sorting takes memory).
  const size_t room = std::max<size_t>(batch_.capacity(), 1);
  auto add = [&](uint32_t tile) {
    if (batch_.size() == room) {
      board->ShowFilled(batch_, s.number);
      batch_.clear();
    }
    batch_.push_back(tile);
  };
  for (size_t k = s.inRing; k < s.ring.size(); ++k) add(s.ring[k]);
  const TileModel& m = board->model();
  for (size_t w = 0; w < s.region.size(); ++w)
    for (uint64_t bits = s.region[w]; bits; bits &= bits - 1)
      add(Pack(m.X(w * 64 + static_cast<size_t>(std::countr_zero(bits))),
               m.Y(w * 64 + static_cast<size_t>(std::countr_zero(bits)))));
  if (!batch_.empty()) board->ShowFilled(batch_, s.number);
  batch_.clear();
  s.ring.clear();
  s.inRing = 0;
  s.shown = s.total;
}

void FillTool::ShowBatch(int number) {
  // The batch's tiles by picture row, each row from the left (counting sorts by x, then
  // by y): in fill order they run along diagonals, and every texel written to the
  // layers' row-major textures was a cache miss of its own; so sorted, a row of them is
  // a stretch of memory. Within a frame the order does not show.
  const size_t size = static_cast<size_t>(board->model().size);
  auto sortBy = [&](std::span<const uint32_t> from, std::vector<uint32_t>& to, auto key) {
    start_.assign(size + 1, 0);
    for (uint32_t tile : from) ++start_[key(tile) + 1];
    for (size_t k = 0; k < size; ++k) start_[k + 1] += start_[k];
    to.resize(from.size());
    for (uint32_t tile : from) to[start_[key(tile)]++] = tile;
  };
  sortBy(batch_, byColumn_, [](uint32_t tile) { return static_cast<size_t>(X(tile)); });
  sortBy(byColumn_, batch_, [](uint32_t tile) { return static_cast<size_t>(Y(tile)); });
  board->ShowFilled(batch_, number);
  batch_.clear();
}

void FillTool::StopSpreading() { spreads_.clear(); }

size_t FillTool::Bytes() const {
  size_t n = (batch_.capacity() + byColumn_.capacity() + start_.capacity() + ring_.capacity() + next_.capacity()) *
                 sizeof(uint32_t) +
             open_.capacity() * sizeof(uint64_t);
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
