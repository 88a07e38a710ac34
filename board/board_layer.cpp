#include "board/board_layer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "board/board.h"
#include "board/highlight_style.h"
#include "board/tile.h"
#include "engine/draw_list.h"
#include "engine/texture_tiles.h"
#include "engine/transform.h"

namespace tesserae {

namespace {
constexpr Color32 kClear{0, 0, 0, 0};
constexpr Color32 kWhite{255, 255, 255, 255};

uint64_t Mix(uint64_t h, uint64_t v) { return MixVersion(h, v); }
uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
}  // namespace

Color32 BoardLayer::Faint(Color c) const {
  const float minAlpha = material ? material->minVisibleAlpha : 0;
  if (c.a > 0 && c.a < minAlpha) c.a = material->faintAlpha;
  return Color32::From(c);
}

Color BoardLayer::TileColor(int index) const {
  const TileModel& m = board->model();
  const size_t i = static_cast<size_t>(index);
  switch (kind) {
    case Kind::Main:
      return m.Painted(i) ? board->ColorOfNumber(m.number[i]) : board->backColor;
    case Kind::Cover:
      return m.Painted(i) ? Color::Clear()
                          : Color::LerpUnclamped(Board::Lighten(m.Gray(i)), Color::White(), Clamp01(board->zoom));
    case Kind::Highlight:
      return !m.Painted(i) && m.number[i] == board->HighlightedNumber() ? board->HighlightColorOf(index)
                                                                        : Color::Clear();
    case Kind::Error:
      return m.Errored(i) ? Tile(board, index).errorColor() : Color::Clear();
  }
  return Color::Clear();
}

Color32 BoardLayer::Texel(int index) const {
  const TileModel& m = board->model();
  const size_t i = static_cast<size_t>(index);
  switch (kind) {
    case Kind::Main:
      // White under the cover: the cover quad, drawn at 1 - zoom, then moves its grey
      // toward white as the per-tile cover does. Unpainted tiles never show main alone
      // at this distance.
      return m.Painted(i) ? Color32::From(board->ColorOfNumber(m.number[i])) : kWhite;
    case Kind::Cover:
      return m.Painted(i) ? kClear : Color32::From(Board::Lighten(m.Gray(i)));
    case Kind::Highlight:
      if (m.Painted(i) || m.number[i] != board->HighlightedNumber()) return kClear;
      return HighlightTexel(m.Gray(i));
    case Kind::Error:
      return m.Errored(i) ? Faint(Tile(board, index).errorColor()) : kClear;
  }
  return kClear;
}

Color32 BoardLayer::PaintedTexel(int number) const {
  // Its number's colour in main, nothing in the others (an error goes with the paint).
  return kind == Kind::Main ? Color32::From(board->ColorOfNumber(number)) : kClear;
}

Color32 BoardLayer::HighlightTexel(Color32 gray) {
  // The tint of the whole-picture look; the close-up one comes from the mask.
  static const HighlightStyle::Table whole = [] {
    HighlightStyle::Table t;
    t.Build(0);
    return t;
  }();
  return Color32::From(whole.Lookup(Board::Lighten(gray)));
}

Color BoardLayer::TextureTint() const {
  switch (kind) {
    case Kind::Cover:
      return {1, 1, 1, 1 - Clamp01(board->zoom)};
    case Kind::Highlight:
      return {1, 1, 1, 1 - Clamp01(board->zoom)};
    default:
      return Color::White();
  }
}

void BoardLayer::Rebuild() {
  const TileModel& m = board->model();
  sweepNumbers_.clear();  // every texel is written here
  sweepRow_ = 0;
  // Highlight and error layers open with nothing lit (Highlight fills its number in).
  const bool lit = (kind == Kind::Main || kind == Kind::Cover) ||
                   (kind == Kind::Highlight && board->HighlightedCount() > 0) ||
                   (kind == Kind::Error && board->ErrorCount() > 0);
  if (!lit || m.count == 0) {
    // The error layer stays without texels until its first error: clear levels for a
    // big picture were a fifth of its textures' memory, and of its open.
    if (kind == Kind::Error) {
      texture.Clear();
      return;
    }
    texture.Reset(m.size, m.size);
    if (kind == Kind::Highlight) mask.Reset(m.size, m.size);
    return;
  }
  // An open writes its layers as it scans (OpeningTexels); this is for any other time.
  // By 64 x 64 blocks: the tiles in index order walk the row-major texture down its
  // columns, each texel a cache miss.
  std::vector<Color32>& px = texture.Begin(m.size, m.size);
  const int n = m.size;
  constexpr int kBlock = 64;
  for (int bx = 0; bx < n; bx += kBlock)
    for (int by = 0; by < n; by += kBlock)
      for (int y = by; y < std::min(n, by + kBlock); ++y)
        for (int x = bx; x < std::min(n, bx + kBlock); ++x)
          if (const int32_t t = m.IndexAt(x, y); t >= 0) px[static_cast<size_t>(y) * n + x] = Texel(t);
  texture.BuildLevels();
  if (kind != Kind::Highlight) return;
  std::vector<Color32>& mk = mask.Begin(m.size, m.size);
  for (size_t k = 0; k < px.size(); ++k) mk[k] = px[k].a != 0 ? kWhite : kClear;
  mask.BuildLevels();
}

OpeningTexels::OpeningTexels(MipTexture& main, MipTexture& cover, MipTexture& highlight, MipTexture& mask, int size)
    : textures_{&main, &cover, &highlight, &mask}, size_(size) {
  main_ = main.Begin(size, size, true).data();
  cover_ = cover.Begin(size, size, true).data();
  // Clearing them whole is one quick pass; writing clear texels at each pixel of the
  // scan was two more streams of writes among its six.
  highlight_ = highlight.Begin(size, size).data();
  mask_ = mask.Begin(size, size).data();
  for (int v = 0; v < 256; ++v) {
    const uint8_t c = static_cast<uint8_t>(v);
    lighten_[static_cast<size_t>(v)] = Color32::From(Board::Lighten({c, c, c, c})).r;
  }
}

void OpeningTexels::Block(int x0, int y0, int x1, int y1) {
  for (MipTexture* t : textures_) t->BuildFirstLevelIn(x0, y0, x1, y1);
}

void OpeningTexels::Finish(bool tiles) {
  for (MipTexture* t : textures_) {
    if (tiles)
      t->BuildLevels(2);
    else
      t->Reset(size_, size_);
  }
}

void BoardLayer::Refresh(int index) {
  const TileModel& m = board->model();
  const size_t i = static_cast<size_t>(index);
  if (i >= m.count) return;
  const Color32 t = Texel(index);
  if (texture.levelCount() == 0) {
    if (t.a == 0 && !m.Errored(i)) return;  // still clear everywhere
    texture.Reset(m.size, m.size);
  }
  texture.Set(m.X(i), m.Y(i), t);
  if (kind == Kind::Highlight) mask.Set(m.X(i), m.Y(i), t.a != 0 ? kWhite : kClear);
}

void BoardLayer::Prefetch(int index) const {
  const TileModel& m = board->model();
  const size_t i = static_cast<size_t>(index);
  if (i >= m.count) return;
  texture.Prefetch(m.X(i), m.Y(i));
  if (kind == Kind::Highlight) mask.Prefetch(m.X(i), m.Y(i));
}

void BoardLayer::RefreshNumbers(int a, int b) {
  const TileModel& m = board->model();
  std::vector<int> numbers;
  for (int k : {a, b})
    if (m.HasNumber(k) && (numbers.empty() || numbers[0] != k)) numbers.push_back(k);
  size_t count = 0;
  for (int k : numbers) count += static_cast<size_t>(m.TilesOfEnd(k) - m.TilesOfBegin(k));
  if (count == 0 || texture.levelCount() == 0) return;
  // A few tiles: each with its chain. Many: one rebuild of the levels is cheaper.
  const size_t cells = static_cast<size_t>(m.size) * static_cast<size_t>(m.size);
  if (count * 64 < cells) {
    for (int k : numbers)
      for (const int32_t* i = m.TilesOfBegin(k); i != m.TilesOfEnd(k); ++i) Refresh(*i);
    return;
  }
  if (kind == Kind::Highlight && board->HighlightedCount() * 8 < cells && mask.levelCount() > 0) {
    // The highlight shows one number's unpainted tiles. When they are few (as after a
    // fill that finished a number of a million), clearing every level and lighting
    // them is cheaper than rewriting both numbers' texels and building the levels.
    texture.Reset(m.size, m.size);
    mask.Reset(m.size, m.size);
    const int lit = board->HighlightedNumber();
    if (!m.HasNumber(lit)) return;
    lit_.clear();
    litMarks_.clear();
    for (const int32_t* i = m.TilesOfBegin(lit); i != m.TilesOfEnd(lit); ++i)
      if (!m.Painted(static_cast<size_t>(*i))) {
        const int x = m.X(static_cast<size_t>(*i)), y = m.Y(static_cast<size_t>(*i));
        const Color32 t = Texel(*i);
        lit_.push_back({x, y, t});
        litMarks_.push_back({x, y, t.a != 0 ? kWhite : kClear});
      }
    texture.SetMany(lit_);
    mask.SetMany(litMarks_);
    return;
  }
  std::vector<Color32>& px = texture.MutableBase();
  std::vector<Color32>* mk = kind == Kind::Highlight && mask.levelCount() > 0 ? &mask.MutableBase() : nullptr;
  // Many: by 64 x 64 blocks of the picture, as Rebuild; the tiles in index order walk
  // the row-major textures down their columns, each texel a cache miss. A painted
  // tile's texel is its number's alone.
  const int first = numbers[0], second = numbers.size() > 1 ? numbers[1] : numbers[0];
  const Color32 paintedFirst = PaintedTexel(first), paintedSecond = PaintedTexel(second);
  const int n = m.size;
  constexpr int kBlock = 64;
  for (int bx = 0; bx < n; bx += kBlock)
    for (int by = 0; by < n; by += kBlock)
      for (int y = by; y < std::min(n, by + kBlock); ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(n);
        for (int x = bx; x < std::min(n, bx + kBlock); ++x) {
          const int32_t t = m.IndexAt(x, y);
          if (t < 0) continue;
          const size_t i = static_cast<size_t>(t);
          const int number = m.number[i];
          if (number != first && number != second) continue;
          const Color32 c = !m.Painted(i) ? Texel(t) : number == first ? paintedFirst : paintedSecond;
          px[row + static_cast<size_t>(x)] = c;
          if (mk) (*mk)[row + static_cast<size_t>(x)] = c.a != 0 ? kWhite : kClear;
        }
      }
  texture.BuildLevels();
  if (mk) mask.BuildLevels();
}

void BoardLayer::SweepNumbers(int a, int b) {
  const TileModel& m = board->model();
  bool added = false;
  for (int k : {a, b})
    if (m.HasNumber(k) && std::find(sweepNumbers_.begin(), sweepNumbers_.end(), k) == sweepNumbers_.end()) {
      sweepNumbers_.push_back(k);
      added = true;
    }
  // A number added in the middle of a sweep needs a whole one: start again.
  if (added) sweepRow_ = 0;
}

void BoardLayer::SweepStep() {
  if (sweepNumbers_.empty()) return;
  const TileModel& m = board->model();
  const int n = m.size;
  if (n <= 0 || m.count == 0 || texture.levelCount() == 0) {
    sweepNumbers_.clear();
    sweepRow_ = 0;
    return;
  }
  // A band of whole rows a frame: its texels, and so the levels' texels above them,
  // lie together, where a number's tiles in index order would touch every row of every
  // level. Down each column of the band, as the model lies.
  const int rows = std::max(1, static_cast<int>(kSweepPixels / static_cast<size_t>(n)));
  const int y0 = sweepRow_, y1 = std::min(n, y0 + rows);
  // The band's hits, found down the model's columns without a branch (a picture's
  // numbers and paints do not predict), then written by rows: a texel's grey comes from
  // the row-major grey picture, where a walk down a column misses the cache each time.
  sweepHits_.resize(static_cast<size_t>(rows) * static_cast<size_t>(n));
  constexpr int kAhead = 16;
  size_t hits = 0;
  for (size_t k = 0; k < sweepNumbers_.size(); k += 2) {
    const int first = sweepNumbers_[k], second = k + 1 < sweepNumbers_.size() ? sweepNumbers_[k + 1] : first;
    for (int x = 0; x < n; ++x) {
      if (m.dense) {
        const size_t base = static_cast<size_t>(x) * static_cast<size_t>(n);
        // The band's run in each column is a line or two of the model away from the
        // last one: asked for some columns ahead, so the waits overlap.
        if (x + kAhead < n) {
          const size_t ahead = base + static_cast<size_t>(kAhead) * static_cast<size_t>(n) + static_cast<size_t>(y0);
          for (int y = 0; y < y1 - y0; y += 32) __builtin_prefetch(&m.number[ahead + static_cast<size_t>(y)]);
          for (int y = 0; y < y1 - y0; y += 64) __builtin_prefetch(&m.status[ahead + static_cast<size_t>(y)]);
        }
        for (int y = y0; y < y1; ++y) {
          const size_t i = base + static_cast<size_t>(y);
          const int number = m.number[i];
          sweepHits_[hits] = static_cast<int32_t>(i);
          hits += static_cast<size_t>((number == first) | (number == second)) & ~m.status[i] & TileModel::kPainted;
        }
      } else {
        for (int y = y0; y < y1; ++y) {
          const int32_t t = m.IndexAt(x, y);
          if (t < 0) continue;
          const size_t i = static_cast<size_t>(t);
          const int number = m.number[i];
          sweepHits_[hits] = t;
          hits += static_cast<size_t>((number == first) | (number == second)) & ~m.status[i] & TileModel::kPainted;
        }
      }
    }
  }
  // By rows: a counting sort on the row within the band.
  sweepRows_.assign(static_cast<size_t>(y1 - y0) + 1, 0);
  for (size_t h = 0; h < hits; ++h) ++sweepRows_[static_cast<size_t>(m.Y(static_cast<size_t>(sweepHits_[h])) - y0) + 1];
  for (size_t r = 1; r < sweepRows_.size(); ++r) sweepRows_[r] += sweepRows_[r - 1];
  sweepOrder_.resize(hits);
  for (size_t h = 0; h < hits; ++h)
    sweepOrder_[sweepRows_[static_cast<size_t>(m.Y(static_cast<size_t>(sweepHits_[h])) - y0)]++] = sweepHits_[h];
  lit_.clear();
  litMarks_.clear();
  for (const int32_t t : sweepOrder_) {
    const size_t i = static_cast<size_t>(t);
    const int x = m.X(i), y = m.Y(i);
    const Color32 c = Texel(t);
    lit_.push_back({x, y, c});
    litMarks_.push_back({x, y, c.a != 0 ? kWhite : kClear});
  }
  texture.SetMany(lit_);
  mask.SetMany(litMarks_);
  sweepRow_ = y1;
  if (sweepRow_ >= n) {
    sweepNumbers_.clear();
    sweepRow_ = 0;
  }
}

void BoardLayer::RefreshPainted(std::span<const MipTexture::Run> runs, int number) {
  texture.SetRuns(runs, PaintedTexel(number));
  if (kind == Kind::Highlight) mask.SetRuns(runs, kClear);
}

bool BoardLayer::Empty() const {
  switch (kind) {
    case Kind::Cover:
      return board->UnpaintedCount() == 0;
    case Kind::Highlight:
      return board->HighlightedCount() == 0;
    case Kind::Error:
      return board->ErrorCount() == 0;
    default:
      return false;
  }
}

bool BoardLayer::Detailed(const DrawListBuilder& builder) const {
  return Tile::size * builder.PixelsPerUnit() >= kDetailPixels;
}

uint64_t BoardLayer::DrawVersion(const DrawListBuilder& builder) const {
  const Vec3 o = transform().position();
  uint64_t h = Mix(Mix(Mix(1, Bits(o.x)), Bits(o.y)), static_cast<uint64_t>(kind));
  h = Mix(h, static_cast<uint64_t>(sortingOrder));
  if (Detailed(builder)) {
    // Per-tile quads: any paint, error or highlight changes them.
    h = Mix(Mix(h, 2), board->ChangeCount());
    h = Mix(h, Bits(board->zoom));
  } else {
    // One quad: texel changes reach the renderer through the texture itself.
    const Color t = TextureTint();
    h = Mix(h, Empty());
    h = Mix(Mix(Mix(Mix(Mix(h, 1), Bits(t.r)), Bits(t.g)), Bits(t.b)), Bits(t.a));
    h = Mix(h, reinterpret_cast<uintptr_t>(texture.levelCount() > 0 ? texture.level(0).get() : nullptr));
    h = Mix(h, static_cast<uint64_t>(texture.width()));
    // The error marks are quads of their own, their colours from the tiles round them.
    if (kind == Kind::Error) h = Mix(Mix(h, board->ChangeCount()), Bits(board->zoom));
  }
  return h != 0 ? h : 1;  // never 0
}

void BoardLayer::AppendDraw(DrawListBuilder& builder, const Camera&, Rect view) {
  const TileModel& m = board->model();
  if (m.count == 0 || texture.levelCount() == 0) return;
  const Vec3 o = transform().position();
  const float s = Tile::size;
  const float edge = s * static_cast<float>(m.size);
  const float left = view.x - o.x, bottom = view.y - o.y;
  if (left > edge || bottom > edge || left + view.width < 0 || bottom + view.height < 0) return;

  if (!Detailed(builder)) {
    const Color tint = TextureTint();
    if ((Color32::From(tint).a == 0 && kind != Kind::Highlight) || Empty()) return;
    const int k = MipTexture::LevelFor(s * builder.PixelsPerUnit(), texture.levelCount());
    const std::shared_ptr<Texture>& level = texture.level(k);
    // A level-k texel covers 2^k tiles; the last may reach past the picture's edge. A
    // big level goes as the tiles of it in view (TextureTiles).
    const float w = s * static_cast<float>(level->width() << k), h = s * static_cast<float>(level->height() << k);
    if (kind == Kind::Highlight && k < mask.levelCount()) {
      TextureTiles::AddLevel(builder, mask, k, {o.x, o.y, w, h}, HighlightStyle::For(Color::White()), view);
    }
    TextureTiles::AddLevel(builder, texture, k, {o.x, o.y, w, h}, tint, view);
    if (kind == Kind::Error) AppendErrorMarks(builder);
    return;
  }

  auto cell = [&](float v) { return std::clamp(static_cast<int>(std::floor(v / s)), 0, m.size - 1); };
  const int x0 = cell(left), x1 = cell(left + view.width), y0 = cell(bottom), y1 = cell(bottom + view.height);
  // Edges on whole pixels, each grid line rounded once: neighbouring quads share their
  // edge exactly, so no seam opens between them (a rasteriser leaves one where two
  // fractional edges meet).
  const float inset = s / 2 * (1 - tileSizeCoef);
  auto screenX = [&](float wx) { return std::round(builder.WorldToScreen({wx, 0}).x); };
  auto screenY = [&](float wy) { return std::round(builder.WorldToScreen({0, wy}).y); };
  for (int x = x0; x <= x1; ++x) {
    const float wx = o.x + x * s;
    const float sx0 = screenX(wx + inset), sx1 = screenX(wx + s - inset);
    for (int y = y0; y <= y1; ++y) {
      const int32_t i = m.IndexAt(x, y);
      if (i < 0) continue;
      const Color32 c = Faint(TileColor(i));
      if (c.a == 0) continue;
      const float wy = o.y + y * s;
      const float top = screenY(wy + s - inset), bottom = screenY(wy + inset);
      builder.AddQuad({sx0, top, sx1 - sx0, bottom - top}, c.ToColor());
    }
  }
  if (kind == Kind::Error) AppendErrorMarks(builder);
}

Color BoardLayer::ErrorMarkColor(int index) const {
  const TileModel& m = board->model();
  const float zoom = Clamp01(board->zoom);
  auto look = [&](int32_t t) {
    const size_t i = static_cast<size_t>(t);
    if (m.Painted(i)) return board->ColorOfNumber(m.number[i]);
    if (m.number[i] == board->HighlightedNumber()) return board->HighlightColorOf(t);
    return Color::LerpUnclamped(Board::Lighten(m.Gray(i)), Color::White(), zoom);
  };
  std::array<Color, 5> around{};
  size_t n = 0;
  around[n++] = look(index);
  const int x = m.X(static_cast<size_t>(index)), y = m.Y(static_cast<size_t>(index));
  for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
    if (x + dx < 0 || y + dy < 0 || x + dx >= m.size || y + dy >= m.size) continue;
    const int32_t t = m.IndexAt(x + dx, y + dy);
    if (t < 0) continue;
    around[n++] = look(t);
  }
  for (size_t k = 0; k < n; ++k) around[k].a = 1;
  return HighlightStyle::ErrorFor(Tile(board, index).errorColor(), std::span(around.data(), n));
}

void BoardLayer::AppendErrorMarks(DrawListBuilder& builder) {
  // A ring round the tile inside its grid gap, its middle left to the wrong paint's tint;
  // on a tile smaller than the ring's least width, a ring of that width centred on it.
  const TileModel& m = board->model();
  const Vec3 o = transform().position();
  const float s = Tile::size;
  for (const Tile& t : board->ErrorTiles()) {
    const int x = m.X(static_cast<size_t>(t.index())), y = m.Y(static_cast<size_t>(t.index()));
    const Vec2 a = builder.WorldToScreen({o.x + x * s, o.y + y * s});
    const Vec2 b = builder.WorldToScreen({o.x + (x + 1) * s, o.y + (y + 1) * s});
    const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
    const float tile = std::abs(b.x - a.x);
    const float outer = std::max(kErrorMarkPixels, tile * 0.95f);
    const float band = std::max(2.f, std::round(outer * 0.1f));
    const float l = std::round(cx - outer / 2), r = std::round(cx + outer / 2);
    const float top = std::round(cy - outer / 2), bot = std::round(cy + outer / 2);
    const Color c = ErrorMarkColor(t.index());
    builder.AddQuad({l, top, r - l, band}, c);
    builder.AddQuad({l, bot - band, r - l, band}, c);
    builder.AddQuad({l, top + band, band, bot - top - 2 * band}, c);
    builder.AddQuad({r - band, top + band, band, bot - top - 2 * band}, c);
  }
}

}  // namespace tesserae
