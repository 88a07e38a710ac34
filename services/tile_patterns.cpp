/*
 * Turns a list of small geometric rules into a fixed table of 64-bit masks, and serves that table
 * as raw bits, as a texture and as uv rectangles. Rules are drawn into masks in order of
 * preference, and a greedy pass keeps those that differ enough from the ones already kept. The
 * table is built on the first request for a mask and shared afterwards; the texture is painted
 * from the same masks, also once. Masks and uv rectangles wrap a number the same way, so both name
 * the same pattern.
 */
#include "services/tile_patterns.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/texture.h"

namespace tesserae {

namespace {

using Cell = std::function<bool(int x, int y)>;

// Asks the rule about each cell and packs the answers row by row, so cell (3, 2) lands in bit 19.
// The one being shifted has to be 64 bits wide, since the last cell needs bit 63.
uint64_t Draw(const Cell& cell) {
  uint64_t mask = 0;
  for (int y = 0; y < TilePatterns::kSize; ++y)
    for (int x = 0; x < TilePatterns::kSize; ++x)
      if (cell(x, y)) mask |= uint64_t{1} << (y * TilePatterns::kSize + x);
  return mask;
}

// Candidates in the order they are preferred; the table keeps each one that is far
// enough from every pattern already kept.
std::vector<uint64_t> Candidates() {
  // The order here decides the numbering: adding, moving or changing an entry can shift the
  // pattern of later numbers.
  std::vector<uint64_t> out;
  auto add = [&](const Cell& cell) { out.push_back(Draw(cell)); };
  // Coarse hatches go first. At period 2 the rising and falling diagonals give the same mask,
  // which costs nothing because Build drops repeats.
  for (int period : {4, 3, 2}) {
    add([=](int, int y) { return y % period == 0; });              // horizontal lines
    add([=](int x, int) { return x % period == 0; });              // vertical lines
    add([=](int x, int y) { return (x + y) % period == 0; });      // diagonal, rising
    add([=](int x, int y) { return (x - y + 8) % period == 0; });  // diagonal, falling
    add([=](int x, int y) { return x % period == 0 || y % period == 0; });
    add([=](int x, int y) { return (x + y) % period == 0 || (x - y + 8) % period == 0; });
    add([=](int x, int y) { return x % period == 0 && y % period == 0; });  // dots
    // The same dots moved sideways by half a period: at period 4 they stand in columns 2 and 6
    // instead of 0 and 4.
    add([=](int x, int y) { return (x + period / 2) % period == 0 && y % period == 0; });
  }
  add([](int x, int y) { return (x + y) % 2 == 0; });          // fine checker
  add([](int x, int y) { return (x / 2 + y / 2) % 2 == 0; });  // checker of 2
  add([](int x, int y) { return (x / 4 + y / 4) % 2 == 0; });  // checker of 4
  add([](int, int y) { return y % 4 < 2; });                   // thick stripes
  add([](int x, int) { return x % 4 < 2; });
  add([](int x, int y) { return (x + y) % 4 < 2; });
  // The 8 keeps the remainder from going negative: x - y = -1 would leave -1 and pass the test,
  // while 7 leaves 3 and fails it.
  add([](int x, int y) { return (x - y + 8) % 4 < 2; });
  // Glyphs centred in the tile.
  auto dx = [](int x) { return std::abs(2 * x - 7); };                          // 1, 3, 5, 7 from the centre
  add([&](int x, int y) { return dx(x) <= 3 && dx(y) <= 3; });                  // square
  add([&](int x, int y) { return std::max(dx(x), dx(y)) == 5; });               // ring square
  add([&](int x, int y) { return dx(x) + dx(y) <= 6; });                        // diamond
  // Both distances are odd, so their sum is even; taking 6 and 8 together closes the ring.
  add([&](int x, int y) { return dx(x) + dx(y) == 8 || dx(x) + dx(y) == 6; });  // diamond ring
  add([&](int x, int y) { return dx(x) <= 1 || dx(y) <= 1; });                  // plus
  add([](int x, int y) { return x == y || x == 7 - y; });                       // cross
  add([&](int x, int y) { return dx(x) * dx(x) + dx(y) * dx(y) <= 26; });       // disc
  add([&](int x, int y) {
    int d = dx(x) * dx(x) + dx(y) * dx(y);
    return d >= 26 && d <= 50;
  });                                                                     // circle
  // Row 1 stays empty, as the smallest distance is 1; rows 2 to 6 then widen from 2 cells to 6.
  add([&](int x, int y) { return y >= 1 && y <= 6 && dx(x) <= y - 1; });  // triangle up
  add([&](int x, int y) { return y >= 1 && y <= 6 && dx(x) <= 6 - y; });  // triangle down
  add([&](int x, int y) { return x >= 1 && x <= 6 && dx(y) <= x - 1; });  // triangle left
  add([&](int x, int y) { return x >= 1 && x <= 6 && dx(y) <= 6 - x; });  // triangle right
  add([](int, int y) { return y < 4; });                                  // top half
  add([](int x, int) { return x < 4; });                                  // left half
  add([](int x, int y) { return x > y; });                                // corner
  add([](int x, int y) { return x + y < 7; });
  add([](int x, int y) { return x == 0 || y == 0 || x == 7 || y == 7; });  // frame
  // The inequality leaves out the four corner cells, where both sides hold.
  add([](int x, int y) { return (x == 0 || x == 7) != (y == 0 || y == 7); });
  add([](int x, int y) { return (x < 2 || x > 5) && (y < 2 || y > 5); });  // corners
  add([](int x, int y) { return x % 4 == 0 && y % 2 == 0; });
  add([](int x, int y) { return y % 4 == 0 && x % 2 == 0; });
  add([](int x, int y) { return (y % 4 == 0 && x % 2 == 0) || (y % 4 == 2 && x % 2 == 1); });
  add([](int x, int y) { return (x + 2 * y) % 5 == 0; });
  add([](int x, int y) { return (2 * x + y) % 5 == 0; });
  add([](int x, int y) { return (x - 2 * y + 16) % 5 == 0; });
  add([](int x, int y) { return (2 * x - y + 16) % 5 == 0; });
  add([](int x, int y) { return (y / 2) % 2 == 0 ? x % 4 == 0 : x % 4 == 2; });  // bricks
  add([](int x, int y) { return (x / 2) % 2 == 0 ? y % 4 == 0 : y % 4 == 2; });
  add([](int x, int y) { return y % 4 == 0 || (y % 4 == 2 && x % 4 == 0); });
  add([](int x, int y) { return (y % 3 == 0) != (x % 3 == 0); });
  add([](int x, int y) { return ((x / 2) + (y / 2)) % 3 == 0; });
  add([](int x, int y) { return (x * x + y) % 7 == 0; });
  add([](int x, int y) { return (x + y * y) % 7 == 0; });
  add([](int x, int y) { return (x * y) % 5 == 1; });
  add([](int x, int y) { return (x ^ y) % 3 == 0; });
  add([](int x, int y) { return (x | y) % 4 == 1; });
  add([](int x, int y) { return (x & y) % 2 == 1; });
  return out;
}

// Greedy choice: a candidate is compared only with those kept before it, and is never
// reconsidered. Entries left unfilled would stay zero, which is a blank pattern.
std::array<uint64_t, TilePatterns::kCount> Build() {
  std::array<uint64_t, TilePatterns::kCount> table{};
  int kept = 0;
  for (uint64_t candidate : Candidates()) {
    if (kept == TilePatterns::kCount) break;
    bool farEnough = true;
    // The set bits of the XOR are the cells where two masks differ. Horizontal and vertical lines
    // of period 4 have 16 cells each and share 4, so they differ in 24 and both stay.
    for (int i = 0; i < kept && farEnough; ++i)
      farEnough = std::popcount(table[i] ^ candidate) >= TilePatterns::kMinDistance;
    if (farEnough) table[kept++] = candidate;
  }
  return table;  // the test holds the table full
}

}  // namespace

uint64_t TilePatterns::Mask(int number) {
  static const std::array<uint64_t, kCount> table = Build();
  // The second remainder brings zero and negative numbers into range: 49 gives index 0, and 0
  // gives 47.
  int index = ((number - 1) % kCount + kCount) % kCount;
  return table[index];
}

const std::shared_ptr<Texture>& TilePatterns::Atlas() {
  static const std::shared_ptr<Texture> atlas = [] {
    // Rounds up so a partly filled last row still gets space; 48 patterns at 8 a row make 6 rows,
    // a 64 by 48 texture.
    constexpr int rows = (kCount + kAtlasColumns - 1) / kAtlasColumns;
    auto t = Texture::Create(kAtlasColumns * kSize, rows * kSize, {0, 0, 0, 0});
    // Patterns touch without a gap, so smoothing would blend neighbours at their edges.
    t->filterMode = FilterMode::Point;
    for (int n = 1; n <= kCount; ++n) {
      const uint64_t mask = Mask(n);
      const int cx = (n - 1) % kAtlasColumns, cy = (n - 1) / kAtlasColumns;
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
          // Texture rows count from the bottom; pattern rows from the top.
          if (At(mask, x, y)) t->SetPixel32(cx * kSize + x, t->height() - 1 - (cy * kSize + y), {255, 255, 255, 255});
    }
    return t;
  }();
  return atlas;
}

// Must follow the same cell layout as Atlas. Number 10 has index 9, so column 1 and row 1: u =
// 1/8, v = 1/6.
Rect TilePatterns::AtlasUv(int number) {
  constexpr int rows = (kCount + kAtlasColumns - 1) / kAtlasColumns;
  const int index = ((number - 1) % kCount + kCount) % kCount;
  const float w = 1.0f / kAtlasColumns, h = 1.0f / rows;
  return {static_cast<float>(index % kAtlasColumns) * w, static_cast<float>(index / kAtlasColumns) * h, w, h};
}

}  // namespace tesserae
