#include "create/color_merger.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace tesserae {

namespace {

constexpr int kCellShift = 4;  // cells of 16 levels an axis
constexpr int kCellsPerAxis = 256 >> kCellShift;
constexpr int kCellSide = 1 << kCellShift;
constexpr int kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;
constexpr int kBlockItems = 16;

// The distinct colours passed so far ("slots"), each with the latest pixel index that
// holds it. A slot is listed in every grid cell that holds a colour within reach of
// it, so a search reads one cell's list: 6 entries on average for random colours, 14
// for the benchmark's worst case. Searching a grid of 32-level cells cell by cell was
// tried first: a search visited some 50 cells and was hardly faster than the plain
// pass on random colours. Lists in cells of 8 levels cost more to fill than they saved.
class SeenColors {
 public:
  SeenColors() : head_(kCells, -1) { blocks_.reserve(kCells); }

  // A colour not seen before; it is searchable once an index holds it (Reached).
  int Add(Color32 c) {
    const int slot = static_cast<int>(latest_.size());
    latest_.push_back(-1);
    if (c.r == 0 && c.g == 0 && c.b == 0) black_ = slot;
    if (c.r == 255 && c.g == 255 && c.b == 255) white_ = slot;
    const int q[3] = {c.r, c.g, c.b};
    int lo[3], hi[3], gap[3][kCellsPerAxis];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::max(0, q[a] - ColorMerger::kSimilarDistance) >> kCellShift;
      hi[a] = std::min(255, q[a] + ColorMerger::kSimilarDistance) >> kCellShift;
      for (int k = lo[a]; k <= hi[a]; ++k) {
        const int first = k * kCellSide, last = first + kCellSide - 1;
        gap[a][k] = q[a] < first ? first - q[a] : (q[a] > last ? q[a] - last : 0);
      }
    }
    for (int r = lo[0]; r <= hi[0]; ++r)
      for (int g = lo[1]; g <= hi[1]; ++g) {
        const int drg = gap[0][r] + gap[1][g];
        if (drg > ColorMerger::kSimilarDistance) continue;
        for (int b = lo[2]; b <= hi[2]; ++b)
          if (drg + gap[2][b] <= ColorMerger::kSimilarDistance)
            List((r * kCellsPerAxis + g) * kCellsPerAxis + b, {c.r, c.g, c.b, slot});
      }
    return slot;
  }

  // White and transparent black are never merged, so they can be a colour seen
  // before (RGB 255,255,255 or 0,0,0, whatever the alpha).
  int ForSkipped(Color32 c) {
    const int known = c.r == 0 ? black_ : white_;
    return known >= 0 ? known : Add(c);
  }

  void Reached(int slot, int index) { latest_[static_cast<size_t>(slot)] = index; }

  // The highest index whose colour is within the distance of c, or -1.
  int FindLatest(Color32 c) const {
    const int cell = ((c.r >> kCellShift) * kCellsPerAxis + (c.g >> kCellShift)) * kCellsPerAxis + (c.b >> kCellShift);
    int best = -1;
    for (int h = head_[static_cast<size_t>(cell)]; h >= 0; h = blocks_[static_cast<size_t>(h)].next) {
      const Block& block = blocks_[static_cast<size_t>(h)];
      for (int j = 0; j < block.count; ++j) {
        const Item& e = block.items[static_cast<size_t>(j)];
        const int d = std::abs(e.r - c.r) + std::abs(e.g - c.g) + std::abs(e.b - c.b);
        // No branch on the distance: which entries match is as good as random.
        const int index = d <= ColorMerger::kSimilarDistance ? latest_[static_cast<size_t>(e.slot)] : -1;
        best = index > best ? index : best;
      }
    }
    return best;
  }

 private:
  struct Item {
    uint8_t r, g, b;
    int32_t slot;
  };
  // Lists are chains of blocks in one pool: appending never moves an entry and
  // allocates once in a while, not once a cell.
  struct Block {
    std::array<Item, kBlockItems> items;
    int count;
    int next;
  };
  void List(int cell, Item item) {
    int h = head_[static_cast<size_t>(cell)];
    if (h < 0 || blocks_[static_cast<size_t>(h)].count == kBlockItems) {
      blocks_.push_back({{}, 0, h});
      h = head_[static_cast<size_t>(cell)] = static_cast<int>(blocks_.size()) - 1;
    }
    Block& block = blocks_[static_cast<size_t>(h)];
    block.items[static_cast<size_t>(block.count++)] = item;
  }

  std::vector<int> head_;  // per cell, its newest block; -1 when empty
  std::vector<Block> blocks_;
  std::vector<int> latest_;  // per slot; -1 until an index before i − 1 holds it
  int black_ = -1, white_ = -1;
};

// The neighbour pixel i takes, i − 1 or i − width, whichever is nearer (i − 1 on a
// tie), when it is within the distance; else -1.
int NearNeighbour(const std::vector<Color32>& pixels, int i, int width) {
  const Color32 c = pixels[static_cast<size_t>(i)];
  int best = std::numeric_limits<int>::max(), taken = -1;
  for (const int k : {i - 1, i - width}) {
    if (k < 0) continue;
    const int d = ColorMerger::Distance(c, pixels[static_cast<size_t>(k)]);
    if (d < best) {
      best = d;
      taken = k;
    }
  }
  return best <= ColorMerger::kSimilarDistance ? taken : -1;
}

bool Unusable(const std::vector<Color32>& pixels, int width) {
  return width <= 0 || pixels.size() > static_cast<size_t>(std::numeric_limits<int>::max());
}

}  // namespace

int ColorMerger::Distance(Color32 a, Color32 b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

bool ColorMerger::IsSkipped(Color32 c) { return c == Color32{0, 0, 0, 0} || c == Color32{255, 255, 255, 255}; }

void ColorMerger::Merge(std::vector<Color32>& pixels, int width) {
  if (Unusable(pixels, width)) return;
  const int n = static_cast<int>(pixels.size());
  SeenColors seen;
  // Which slot each passed pixel's colour is. A merged pixel repeats a colour, so only
  // a pixel that keeps its own (more than 60 from everything before it) adds one.
  std::vector<int> slotOf(pixels.size());
  auto take = [&](int i, int k) {
    pixels[static_cast<size_t>(i)] = pixels[static_cast<size_t>(k)];
    slotOf[static_cast<size_t>(i)] = slotOf[static_cast<size_t>(k)];
  };
  for (int i = 0; i < n; ++i) {
    // The search covers i − 2 … 0, so pixel i − 2 becomes searchable just in time.
    if (i >= 2) seen.Reached(slotOf[static_cast<size_t>(i - 2)], i - 2);
    const Color32 c = pixels[static_cast<size_t>(i)];
    if (IsSkipped(c)) {
      slotOf[static_cast<size_t>(i)] = seen.ForSkipped(c);
      continue;
    }
    if (const int k = NearNeighbour(pixels, i, width); k >= 0) {
      take(i, k);
      continue;
    }
    if (i >= 2) {
      if (const int k = seen.FindLatest(c); k >= 0) {
        take(i, k);
        continue;
      }
    }
    slotOf[static_cast<size_t>(i)] = seen.Add(c);
  }
}

void ColorMerger::MergePlain(std::vector<Color32>& pixels, int width) {
  if (Unusable(pixels, width)) return;
  const int n = static_cast<int>(pixels.size());
  for (int i = 0; i < n; ++i) {
    const Color32 c = pixels[static_cast<size_t>(i)];
    if (IsSkipped(c)) continue;
    if (const int k = NearNeighbour(pixels, i, width); k >= 0) {
      pixels[static_cast<size_t>(i)] = pixels[static_cast<size_t>(k)];
      continue;
    }
    for (int k = i - 2; k >= 0; --k) {
      if (Distance(c, pixels[static_cast<size_t>(k)]) <= kSimilarDistance) {
        pixels[static_cast<size_t>(i)] = pixels[static_cast<size_t>(k)];
        break;
      }
    }
  }
}

}  // namespace tesserae
