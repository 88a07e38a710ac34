#include "board/fill_tool.h"

#include <algorithm>
#include <array>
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

size_t FillTool::Fill(const Tile& start) {
  if (!board || !start || start.board() != board || start.isPainted()) return 0;
  Board& b = *board;
  const TileModel& m = b.model();
  const int size = m.size;
  const uint16_t number = static_cast<uint16_t>(start.number());

  Spread s;
  s.number = number;
  s.startTime = world().time.time;
  std::vector<uint32_t>& order = s.order;
  order.swap(spare_);  // the last fill's memory: fresh pages each time were page faults
  // The search looks at a bitmap of the tiles it may take (the number's unpainted
  // ones), not at the model: a breadth-first front runs along diagonals, and each look
  // at the model's columns was a cache line of its own. The bitmap is made along the
  // model when the number is most of the picture, else from the number's own tiles (in
  // index order), so it costs about the number's size at most. Taking a tile clears
  // its bit; the queue is written without a branch, a step past its end when a
  // neighbour is not taken. The region is then painted in the order found.
  open_.assign((m.count + 63) / 64, 0);
  const size_t ofNumber = m.HasNumber(number) ? static_cast<size_t>(m.TilesOfEnd(number) - m.TilesOfBegin(number)) : 0;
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
  // Room for the region (at most the number's unpainted tiles) as far as the last
  // fill's memory goes, grown as the search goes past it: only what is new is cleared.
  auto unpainted = b.numTiles.find(number);
  const size_t most =
      unpainted != b.numTiles.end() && unpainted->second > 0 ? static_cast<size_t>(unpainted->second) + 5 : 64;
  order.resize(std::max<size_t>({64, order.size(), std::min(most, order.capacity())}));
  size_t tail = 0;
  auto reach = [&](int x, int y) {
    const int32_t i = m.IndexAt(x, y);
    const size_t j = static_cast<size_t>(std::max<int32_t>(i, 0));
    uint64_t& word = open_[j >> 6];
    const uint64_t in = (word >> (j & 63)) & static_cast<uint64_t>(i >= 0);
    order[tail] = Pack(x, y);
    tail += in;
    word &= ~(in << (j & 63));
  };
  reach(start.x(), start.y());
  size_t rings = 1, ringEnd = 1;
  for (size_t head = 0; head < tail; ++head) {
    if (head == ringEnd) {
      ++rings;
      ringEnd = tail;
    }
    if (tail + 4 >= order.size()) order.resize(order.size() * 2);  // room for this step's writes
    const int x = X(order[head]), y = Y(order[head]);
    if (x > 0) reach(x - 1, y);
    if (x + 1 < size) reach(x + 1, y);
    if (y > 0) reach(x, y - 1);
    if (y + 1 < size) reach(x, y + 1);
  }
  order.resize(tail);
  b.layersHeld = true;
  std::array<int32_t, 256> tiles;
  for (size_t k = 0; k < order.size(); k += tiles.size()) {
    const size_t n = std::min(tiles.size(), order.size() - k);
    for (size_t t = 0; t < n; ++t) tiles[t] = m.IndexAt(X(order[k + t]), Y(order[k + t]));
    b.PaintTiles(std::span(tiles.data(), n));
  }
  b.layersHeld = false;
  if (order.empty()) return 0;

  s.seconds = std::min<double>(spreadSeconds, static_cast<double>(rings) * ringSeconds);
  b.ShowPainted(start.index());
  s.shown = 1;
  const size_t filled = s.order.size();
  if (s.shown < filled) spreads_.push_back(std::move(s));

  if (Sound::instance)
    Sound::instance->Play(Sound::Others::Fill, 1.0f);
  else
    Log::Warning("FillTool: no sound player for the fill sound");
  return filled;
}

void FillTool::Advance(Spread& s, double now) {
  const size_t n = s.order.size();
  const double t = s.seconds > 0 ? (now - s.startTime) / s.seconds : 1;
  const size_t due = t >= 1 ? n : std::clamp(static_cast<size_t>(std::ceil(t * static_cast<double>(n))), s.shown, n);
  // The frame's tiles by picture row, each row from the left (counting sorts by x, then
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
  sortBy(std::span(s.order).subspan(s.shown, due - s.shown), byColumn_,
         [](uint32_t tile) { return static_cast<size_t>(X(tile)); });
  sortBy(byColumn_, batch_, [](uint32_t tile) { return static_cast<size_t>(Y(tile)); });
  board->ShowFilled(batch_, s.number);
  s.shown = due;
}

void FillTool::StopSpreading() { spreads_.clear(); }

size_t FillTool::PendingTiles() const {
  size_t n = 0;
  for (const Spread& s : spreads_) n += s.order.size() - s.shown;
  return n;
}

void FillTool::Update() { ShowDue(world().time.time); }

void FillTool::ShowDue(double now) {
  if (spreads_.empty() || !board) return;
  for (Spread& s : spreads_) Advance(s, now);
  std::erase_if(spreads_, [&](Spread& s) {
    if (s.shown < s.order.size()) return false;
    if (s.order.capacity() > spare_.capacity()) spare_.swap(s.order);
    return true;
  });
}

void FillTool::LateUpdate() {
  // Beside the palette bar, whose height follows its rows.
  if (!paletteView) return;
  Transform& tr = transform();
  const float y = paletteView->sizeDelta.y + paletteGap;
  if (tr.anchoredPosition.y != y) tr.anchoredPosition.y = y;
}

}  // namespace tesserae
