#include "engine/mip_texture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesserae {

Color32 MipTexture::Weighted(Color32 a, Color32 b, Color32 c, Color32 d, uint32_t sa) {
  // Weighted by alpha, so a transparent neighbour does not darken the colour.
  auto channel = [&](uint8_t Color32::*m) {
    const uint32_t sum = uint32_t{a.*m} * a.a + uint32_t{b.*m} * b.a + uint32_t{c.*m} * c.a + uint32_t{d.*m} * d.a;
    return static_cast<uint8_t>((sum + sa / 2) / sa);
  };
  return {channel(&Color32::r), channel(&Color32::g), channel(&Color32::b), static_cast<uint8_t>((sa + 2) / 4)};
}

std::vector<Color32>& MipTexture::Begin(int width, int height, bool overwrite) {
  width = std::clamp(width, 0, Texture::kMaxSize);
  height = std::clamp(height, 0, Texture::kMaxSize);
  size_t count = 0;
  if (width > 0 && height > 0)
    for (int w = width, h = height;; w = (w + 1) / 2, h = (h + 1) / 2) {
      ++count;
      if (w == 1 && h == 1) break;
    }
  count = std::max<size_t>(count, 1);
  if (levels_.size() > count) levels_.resize(count);
  while (levels_.size() < count) {
    levels_.push_back(std::make_shared<Texture>());
    levels_.back()->filterMode = FilterMode::Point;
  }
  if (!overwrite || levels_[0]->width() != width || levels_[0]->height() != height) levels_[0]->Reshape(width, height);
  return levels_[0]->MutablePixels();
}

void MipTexture::Reset(int width, int height) {
  Begin(width, height);
  int w = levels_[0]->width(), h = levels_[0]->height();
  for (size_t k = 1; k < levels_.size(); ++k) {
    w = (w + 1) / 2;
    h = (h + 1) / 2;
    levels_[k]->Reshape(w, h);
  }
}

void MipTexture::BuildLevels(int from) {
  if (levels_.empty()) return;
  int w = levels_[0]->width(), h = levels_[0]->height();
  for (size_t k = 1; k < levels_.size(); ++k) {
    w = (w + 1) / 2;
    h = (h + 1) / 2;
    if (static_cast<int>(k) < from) continue;
    if (levels_[k]->width() != w || levels_[k]->height() != h) levels_[k]->Reshape(w, h);
    BuildLevel(k, 0, 0, w, h);
  }
}

void MipTexture::BuildFirstLevelIn(int x0, int y0, int x1, int y1) {
  if (levels_.size() < 2) return;
  const int w = (levels_[0]->width() + 1) / 2, h = (levels_[0]->height() + 1) / 2;
  if (levels_[1]->width() != w || levels_[1]->height() != h) levels_[1]->Reshape(w, h);
  BuildLevel(1, std::max(x0, 0) / 2, std::max(y0, 0) / 2, std::min((x1 + 1) / 2, w), std::min((y1 + 1) / 2, h));
}

namespace {

#if defined(__SSE2__)
// Average for four level texels at once from the eight texels below them in each of
// rows r0 and r1, with no branch: channel sums in 32-bit lanes, and the division in
// floats, which is exact here: every sum is below 2^24, and a quotient that is not a
// whole number lies at least 1 / 1020 from one, far more than a float's rounding.
inline __m128i Average4(const Color32* r0, const Color32* r1) {
  auto load = [](const Color32* p) { return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); };
  const __m128 a0 = load(r0), a1 = load(r0 + 4), b0 = load(r1), b1 = load(r1 + 4);
  const __m128i p = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i q = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i r = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i s = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i pa = _mm_srli_epi32(p, 24), qa = _mm_srli_epi32(q, 24), ra = _mm_srli_epi32(r, 24),
                sa4 = _mm_srli_epi32(s, 24);
  const __m128i sa = _mm_add_epi32(_mm_add_epi32(pa, qa), _mm_add_epi32(ra, sa4));
  const __m128 divisor = _mm_cvtepi32_ps(sa);
  const __m128i half = _mm_srli_epi32(sa, 1), byte = _mm_set1_epi32(0xFF);
  // Channel and alpha are at most 255, so a 16-bit multiply-add is their product.
  auto channel = [&](__m128i pc, __m128i qc, __m128i rc, __m128i sc) {
    const __m128i sum = _mm_add_epi32(
        _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(pc, byte), pa), _mm_madd_epi16(_mm_and_si128(qc, byte), qa)),
        _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(rc, byte), ra), _mm_madd_epi16(_mm_and_si128(sc, byte), sa4)));
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(_mm_add_epi32(sum, half)), divisor));
  };
  const __m128i red = channel(p, q, r, s);
  const __m128i green = channel(_mm_srli_epi32(p, 8), _mm_srli_epi32(q, 8), _mm_srli_epi32(r, 8), _mm_srli_epi32(s, 8));
  const __m128i blue =
      channel(_mm_srli_epi32(p, 16), _mm_srli_epi32(q, 16), _mm_srli_epi32(r, 16), _mm_srli_epi32(s, 16));
  const __m128i alpha = _mm_srli_epi32(_mm_add_epi32(sa, _mm_set1_epi32(2)), 2);
  const __m128i result = _mm_or_si128(_mm_or_si128(red, _mm_slli_epi32(green, 8)),
                                      _mm_or_si128(_mm_slli_epi32(blue, 16), _mm_slli_epi32(alpha, 24)));
  return _mm_andnot_si128(_mm_cmpeq_epi32(sa, _mm_setzero_si128()), result);
}
#else
// The plain mean of the four opaque texels at the top of a and b (two texels each, side
// by side), four channels at once in 16-bit lanes: the same as Average for opaque
// texels. Plain integer work with no branch.
inline uint32_t OpaqueMean(uint64_t a, uint64_t b) {
  constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
  const uint64_t rb = (a & kLanes) + (b & kLanes), ga = (a >> 8 & kLanes) + (b >> 8 & kLanes);
  const uint32_t rbSum = static_cast<uint32_t>(rb + (rb >> 32)) + 0x00020002u;
  const uint32_t gaSum = static_cast<uint32_t>(ga + (ga >> 32)) + 0x00020002u;
  return (rbSum >> 2 & 0x00FF00FFu) | (gaSum >> 2 & 0x00FF00FFu) << 8;
}
#endif

}  // namespace

void MipTexture::AverageRow(const Color32* r0, const Color32* r1, Color32* out, int count) {
#if defined(__SSE2__)
  int x = 0;
  for (; x + 4 <= count; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Average4(r0 + 2 * x, r1 + 2 * x));
  for (; x < count; ++x) out[x] = Average(r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]);
#else
  // A first pass takes every texel as opaque; only a row that had one that was not
  // goes again, texel by texel.
  uint32_t opaque = 0xFFFFFFFFu;
  for (int x = 0; x < count; ++x) {
    uint64_t a, b;
    std::memcpy(&a, r0 + 2 * x, 8);
    std::memcpy(&b, r1 + 2 * x, 8);
    const uint64_t alpha = a & b;
    opaque &= static_cast<uint32_t>(alpha >> 32 & alpha);
    out[x] = std::bit_cast<Color32>(OpaqueMean(a, b));
  }
  if (std::bit_cast<Color32>(opaque).a != 255)
    for (int x = 0; x < count; ++x)
      if ((r0[2 * x].a & r0[2 * x + 1].a & r1[2 * x].a & r1[2 * x + 1].a) != 255)
        out[x] = Average(r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]);
#endif
}

void MipTexture::BuildLevel(size_t k, int x0, int y0, int x1, int y1) {
  static_assert(sizeof(Color32) == 4);
  const Texture& below = *levels_[k - 1];
  Texture& level = *levels_[k];
  const int bw = below.width(), bh = below.height();
  const Color32* in = below.GetPixels32().data();
  const int w = level.width();
  Color32* out = level.MutablePixels().data() + static_cast<size_t>(y0) * w;
  // Texels with all four below them inside the level take the quick ways below; those
  // on an odd edge average with the transparent texels past it.
  const int fullW = bw / 2, fullH = bh / 2;
  for (int y = y0; y < y1; ++y, out += w) {
    const Color32* r0 = in + static_cast<size_t>(2 * y) * bw;
    const Color32* r1 = 2 * y + 1 < bh ? r0 + bw : nullptr;
    int x = x0;
    if (y < fullH && x0 < fullW) {
      x = std::min(x1, fullW);
      AverageRow(r0 + 2 * x0, r1 + 2 * x0, out + x0, x - x0);
    }
    for (; x < x1; ++x) {
      const int x0 = 2 * x, x1 = 2 * x + 1;
      const bool right = x1 < bw;
      out[x] = Average(r0[x0], right ? r0[x1] : Color32{}, r1 ? r1[x0] : Color32{}, r1 && right ? r1[x1] : Color32{});
    }
  }
}

void MipTexture::Clear() {
  for (auto& l : levels_) l->Reshape(0, 0);
  levels_.clear();
}

void MipTexture::Set(int x, int y, Color32 c) {
  if (levels_.empty() || x < 0 || y < 0 || x >= levels_[0]->width() || y >= levels_[0]->height()) return;
  // Raw reads: a paint's texels are cache misses already, the clamped accessor on
  // top of them was most of a paint.
  auto at = [](const Texture& t, int tx, int ty) {
    return t.GetPixels32()[static_cast<size_t>(ty) * static_cast<size_t>(t.width()) + static_cast<size_t>(tx)];
  };
  if (at(*levels_[0], x, y) == c) return;
  Prefetch(x, y);
  levels_[0]->SetPixel32(x, y, c);
  for (size_t k = 1; k < levels_.size(); ++k) {
    const Texture& below = *levels_[k - 1];
    const int px = x & ~1, py = y & ~1;
    const bool right = px + 1 < below.width(), up = py + 1 < below.height();
    const Color32 avg =
        Average(at(below, px, py), right ? at(below, px + 1, py) : Color32{}, up ? at(below, px, py + 1) : Color32{},
                right && up ? at(below, px + 1, py + 1) : Color32{});
    x >>= 1;
    y >>= 1;
    if (at(*levels_[k], x, y) == avg) return;  // nothing above changes either
    levels_[k]->SetPixel32(x, y, avg);
  }
}

void MipTexture::Prefetch(int x, int y) const {
  if (levels_.empty() || x < 0 || y < 0 || x >= levels_[0]->width() || y >= levels_[0]->height()) return;
  for (size_t k = 0; k + 1 < levels_.size(); ++k) {
    const Texture& t = *levels_[k];
    const int px = (x >> k) & ~1, py = (y >> k) & ~1;
    const Color32* row = t.GetPixels32().data() + static_cast<size_t>(py) * static_cast<size_t>(t.width()) + px;
    __builtin_prefetch(row);
    if (py + 1 < t.height()) __builtin_prefetch(row + t.width());
  }
}

namespace {
size_t WordsPerRow(int width) { return static_cast<size_t>((width + 63) / 64); }
void Mark(uint64_t* bits, size_t wordsPerRow, int x, int y) {
  bits[static_cast<size_t>(y) * wordsPerRow + static_cast<size_t>(x >> 6)] |= uint64_t{1} << (x & 63);
}
// Marks texels a to b of a row of a bitmap.
void MarkRun(uint64_t* row, int a, int b) {
  for (int m = a; m <= b;) {
    const int bit = m & 63, last = std::min(63, bit + b - m);
    row[m >> 6] |= (~uint64_t{0} >> (63 - last)) & (~uint64_t{0} << bit);
    m += last - bit + 1;
  }
}
}  // namespace

void MipTexture::PrepareMarks() {
  // Each level's texels to average again are marked in a bitmap of that level (kept,
  // all clear between calls) and visited by rows: a texel above many changed ones is
  // averaged once, and the rows' texels are asked of the cache a few rows ahead.
  if (dirty_.size() < levels_.size()) dirty_.resize(levels_.size());
  for (size_t k = 1; k < levels_.size(); ++k)
    dirty_[k].resize(std::max(dirty_[k].size(), WordsPerRow(levels_[k]->width()) * levels_[k]->height()));
}

void MipTexture::SetMany(std::span<const Write> writes) {
  if (levels_.empty() || writes.empty()) return;
  PrepareMarks();
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;  // the writes' span
  Texture& l0 = *levels_[0];
  const int w = l0.width(), h = l0.height();
  Color32* p = l0.MutablePixelsIn({});
  uint64_t* above = levels_.size() > 1 ? dirty_[1].data() : nullptr;
  const size_t aboveRow = levels_.size() > 1 ? WordsPerRow(levels_[1]->width()) : 0;
  // Scattered texels miss the cache one by one: the line of a write well ahead is
  // asked for (once a line), so the waits overlap.
  constexpr size_t kAhead = 96;
  uintptr_t asked = 0;
  for (size_t j = 0; j < writes.size(); ++j) {
    if (j + kAhead < writes.size()) {
      const Write& a = writes[j + kAhead];
      if (a.x >= 0 && a.y >= 0 && a.x < w && a.y < h) {
        const Color32* at = &p[static_cast<size_t>(a.y) * w + a.x];
        const uintptr_t line = reinterpret_cast<uintptr_t>(at) >> 6;
        if (line != asked) __builtin_prefetch(at, 1), asked = line;
      }
    }
    const Write& t = writes[j];
    if (t.x < 0 || t.y < 0 || t.x >= w || t.y >= h) continue;
    x0 = std::min(x0, t.x), y0 = std::min(y0, t.y), x1 = std::max(x1, t.x), y1 = std::max(y1, t.y);
    Color32& dst = p[static_cast<size_t>(t.y) * w + t.x];
    if (dst == t.c) continue;
    dst = t.c;
    if (above) Mark(above, aboveRow, t.x >> 1, t.y >> 1);
  }
  if (x1 < 0) return;
  l0.MutablePixelsIn({x0, y0, x1 - x0 + 1, y1 - y0 + 1});
  UpdateMarked(x0 >> 1, y0 >> 1, x1 >> 1, y1 >> 1);
}

void MipTexture::SetRuns(std::span<const Run> runs, Color32 c) {
  if (levels_.empty() || runs.empty()) return;
  PrepareMarks();
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;  // the writes' span
  Texture& l0 = *levels_[0];
  const int w = l0.width(), h = l0.height();
  Color32* p = l0.MutablePixelsIn({});
  uint64_t* above = levels_.size() > 1 ? dirty_[1].data() : nullptr;
  const size_t aboveRow = levels_.size() > 1 ? WordsPerRow(levels_[1]->width()) : 0;
  // A run is one stretch of memory, and marks the run above it a word at a time. The
  // ends of a run a little way ahead are asked of the cache (rows of a fill's frame
  // are a texture row apart, each a line of its own).
  constexpr size_t kAhead = 24;
  auto ask = [&](const Run& r) {
    if (r.y < 0 || r.y >= h || r.x < 0 || r.x >= w || r.length <= 0) return;
    const Color32* row = p + static_cast<size_t>(r.y) * w;
    const uintptr_t last = reinterpret_cast<uintptr_t>(row + std::min(r.x + r.length, w) - 1) >> 6;
    for (uintptr_t line = reinterpret_cast<uintptr_t>(row + r.x) >> 6; line <= last; ++line)
      __builtin_prefetch(reinterpret_cast<const void*>(line << 6), 1);
  };
  for (size_t j = 0; j < runs.size(); ++j) {
    if (j + kAhead < runs.size()) ask(runs[j + kAhead]);
    const Run& r = runs[j];
    const int y = r.y, a = std::max(r.x, 0), b = std::min(r.x + r.length, w) - 1;
    if (y < 0 || y >= h || a > b) continue;
    x0 = std::min(x0, a), y0 = std::min(y0, y), x1 = std::max(x1, b), y1 = std::max(y1, y);
    std::fill(p + static_cast<size_t>(y) * w + a, p + static_cast<size_t>(y) * w + b + 1, c);
    if (!above) continue;
    // Marks a texel above an unchanged run too: averaging it again finds it unchanged.
    MarkRun(above + static_cast<size_t>(y >> 1) * aboveRow, a >> 1, b >> 1);
  }
  if (x1 < 0) return;
  l0.MutablePixelsIn({x0, y0, x1 - x0 + 1, y1 - y0 + 1});
  UpdateMarked(x0 >> 1, y0 >> 1, x1 >> 1, y1 >> 1);
}

void MipTexture::UpdateMarked(int x0, int y0, int x1, int y1) {
  // Texels above unchanged ones are not marked: the span of the marks covers them all.
  // The marks of a row come as runs; a run's texels are averaged together (AverageRow)
  // and the run above it marked a word at a time.
  for (size_t k = 1; k < levels_.size(); ++k) {
    const Texture& below = *levels_[k - 1];
    Texture& level = *levels_[k];
    const int bw = below.width(), bh = below.height(), w = level.width();
    const int fullW = bw / 2, fullH = bh / 2;  // texels with all four below them inside
    const Color32* in = below.GetPixels32().data();
    Color32* out = level.MutablePixelsIn({});
    uint64_t* bits = dirty_[k].data();
    const size_t row = WordsPerRow(w);
    const bool top = k + 1 == levels_.size();
    uint64_t* above = top ? nullptr : dirty_[k + 1].data();
    const size_t aboveRow = top ? 0 : WordsPerRow(levels_[k + 1]->width());
    const size_t word0 = static_cast<size_t>(x0 >> 6), word1 = static_cast<size_t>(x1 >> 6);
    constexpr int kRowsAhead = 3;
    int cx0 = INT32_MAX, cy0 = INT32_MAX, cx1 = -1, cy1 = -1;  // the texels changed here
    std::array<Color32, 64> averaged;
    for (int y = y0; y <= y1; ++y) {
      if (y + kRowsAhead <= y1) {
        const uint64_t* ahead = bits + static_cast<size_t>(y + kRowsAhead) * row;
        const Color32* line = out + static_cast<size_t>(y + kRowsAhead) * w;
        for (size_t word = word0; word <= word1; ++word)
          for (uint64_t m = ahead[word]; m != 0;) {
            const int x = std::countr_zero(m);
            __builtin_prefetch(line + word * 64 + x, 1);
            const int next = (x | 15) + 1;  // the next line's texels (16 a line)
            m = next >= 64 ? 0 : m & (~uint64_t{0} << next);
          }
      }
      const int yb = 2 * y;
      const Color32* r0 = in + static_cast<size_t>(yb) * bw;
      const Color32* r1 = yb + 1 < bh ? r0 + bw : nullptr;
      Color32* dst = out + static_cast<size_t>(y) * w;
      uint64_t* words = bits + static_cast<size_t>(y) * row;
      for (size_t word = word0; word <= word1; ++word) {
        for (uint64_t m = words[word]; m != 0;) {
          const int first = std::countr_zero(m);
          const int count = std::countr_one(m >> first);
          m = first + count >= 64 ? 0 : m & (~uint64_t{0} << (first + count));
          const int a = static_cast<int>(word * 64) + first;
          // All four below inside: together; on an odd edge, with the transparent
          // texels past it.
          const int quick = y < fullH ? std::clamp(fullW - a, 0, count) : 0;
          if (quick > 0) AverageRow(r0 + 2 * a, r1 + 2 * a, averaged.data(), quick);
          for (int t = quick; t < count; ++t) {
            const int xb = 2 * (a + t);
            const bool right = xb + 1 < bw;
            averaged[static_cast<size_t>(t)] = Average(r0[xb], right ? r0[xb + 1] : Color32{}, r1 ? r1[xb] : Color32{},
                                                       r1 && right ? r1[xb + 1] : Color32{});
          }
          int changed0 = -1, changed1 = -1;
          for (int t = 0; t < count; ++t)
            if (dst[a + t] != averaged[static_cast<size_t>(t)]) {
              dst[a + t] = averaged[static_cast<size_t>(t)];
              if (changed0 < 0) changed0 = a + t;
              changed1 = a + t;
            }
          if (changed0 < 0) continue;  // nothing above changes for this run
          cx0 = std::min(cx0, changed0), cy0 = std::min(cy0, y), cx1 = std::max(cx1, changed1), cy1 = std::max(cy1, y);
          if (above) MarkRun(above + static_cast<size_t>(y >> 1) * aboveRow, changed0 >> 1, changed1 >> 1);
        }
        words[word] = 0;
      }
    }
    if (cx1 < 0) return;  // no marks above
    level.MutablePixelsIn({cx0, cy0, cx1 - cx0 + 1, cy1 - cy0 + 1});
    x0 = cx0 >> 1, y0 = cy0 >> 1, x1 = cx1 >> 1, y1 = cy1 >> 1;
  }
}

size_t MipTexture::Bytes() const {
  size_t n = 0;
  for (const auto& l : levels_) n += l->GetPixels32().capacity() * sizeof(Color32);
  return n;
}

int MipTexture::LevelFor(float pixelsPerTexel, int levelCount) {
  if (levelCount <= 1 || !(pixelsPerTexel > 0) || pixelsPerTexel >= 1) return 0;
  const int k = static_cast<int>(std::ceil(std::log2(1 / pixelsPerTexel) - 1e-4f));
  return std::clamp(k, 0, levelCount - 1);
}

}  // namespace tesserae
