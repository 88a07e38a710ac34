#include "tools/picgen/picture_generator.h"

#include <algorithm>
#include <cmath>

namespace tesserae {

namespace {

// splitmix64: tiny, fast, and the same sequence everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // [0, 1)
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int lo, int hi) { return lo + static_cast<int>(Uniform() * (hi - lo + 1)); }

 private:
  uint64_t state_;
};

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise along one axis: random heights every `period` pixels, eased between.
class Noise1D {
 public:
  Noise1D(Random& random, int width, double period) : period_(std::max(1.0, period)) {
    const int count = static_cast<int>(width / period_) + 3;
    for (int i = 0; i < count; ++i) values_.push_back(random.Uniform());
  }
  // 0 to 1.
  double At(double x) const {
    const double p = std::max(0.0, x) / period_;
    const auto i = std::min(static_cast<size_t>(p), values_.size() - 2);
    return values_[i] + (values_[i + 1] - values_[i]) * Smooth(std::min(1.0, p - static_cast<double>(i)));
  }

 private:
  double period_;
  std::vector<double> values_;
};

// Value noise over the plane, for patches of grass.
class Noise2D {
 public:
  Noise2D(uint64_t seed, double period) : seed_(seed), period_(std::max(1.0, period)) {}
  double At(double x, double y) const {
    const double px = x / period_, py = y / period_;
    const auto ix = static_cast<int64_t>(std::floor(px)), iy = static_cast<int64_t>(std::floor(py));
    const double fx = Smooth(px - static_cast<double>(ix)), fy = Smooth(py - static_cast<double>(iy));
    const double a = Corner(ix, iy), b = Corner(ix + 1, iy), c = Corner(ix, iy + 1), d = Corner(ix + 1, iy + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
  }

 private:
  double Corner(int64_t x, int64_t y) const {
    Random r(seed_ ^ (static_cast<uint64_t>(x) * 0x9E3779B1ull) ^ (static_cast<uint64_t>(y) * 0x85EBCA77C2B2AE63ull));
    return r.Uniform();
  }
  uint64_t seed_;
  double period_;
};

// Ordered 4 × 4 dither threshold, 0 to 15/16.
double Bayer(int x, int y) {
  static constexpr int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return kMatrix[y & 3][x & 3] / 16.0;
}

class Canvas {
 public:
  Canvas(int size, char fill)
      : size_(size), rows_(static_cast<size_t>(size), std::string(static_cast<size_t>(size), fill)) {}
  int size() const { return size_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < size_ && y < size_; }
  void Put(int x, int y, char c) {
    if (Inside(x, y)) rows_[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
  }
  char At(int x, int y) const { return Inside(x, y) ? rows_[static_cast<size_t>(y)][static_cast<size_t>(x)] : 0; }
  void FillRect(int x0, int y0, int x1, int y1, char c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Put(x, y, c);
  }
  std::vector<std::string> Take() { return std::move(rows_); }

 private:
  int size_;
  std::vector<std::string> rows_;
};

// A valley in the afternoon: dithered sky, sun and clouds, snowy mountains, wooded
// hills, a lake, and a meadow with a cottage and a path. Letters (the source gives
// their colours):
//   sky a b c d e f (top to horizon)  sun S s  cloud C c  birds B  haze n
//   mountain M m N (lit, shade, snow)  hill H h  pine T t k (shade, lit, trunk)
//   water L l r  reeds j  sand y z (path, path edge)  grass G g F  flowers R Y V w
//   cottage X x (roof lit, shade) Q q (wall lit, shade) D (wood) O (lit window)
std::vector<std::string> Landscape(int n, uint64_t seed) {
  Random random(seed);
  Canvas g(n, 'a');
  const double N = n;
  auto iround = [](double v) { return static_cast<int>(std::lround(v)); };

  const int horizon = iround(0.60 * N);
  const int lakeTop = iround(0.66 * N);

  // Sky: six bands, each dithered into the next over its lower part.
  static constexpr char kSky[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  constexpr int kBands = 6;
  for (int y = 0; y < lakeTop; ++y) {
    const double t = std::min(kBands - 0.01, y / static_cast<double>(horizon) * kBands);
    const int band = std::min(kBands - 1, static_cast<int>(t));
    const double frac = t - band;
    for (int x = 0; x < n; ++x) {
      int b = band;
      if (band < kBands - 1 && frac > 0.55 && Bayer(x, y) < (frac - 0.55) / 0.45) ++b;
      g.Put(x, y, kSky[b]);
    }
  }

  // Sun with a soft ring.
  const double sunX = 0.74 * N, sunY = 0.19 * N, sunR = 0.06 * N;
  for (int y = 0; y < horizon; ++y) {
    for (int x = 0; x < n; ++x) {
      const double d = std::hypot(x + 0.5 - sunX, y + 0.5 - sunY);
      if (d <= sunR) {
        g.Put(x, y, 'S');
      } else if (d <= sunR + std::max(1.0, 0.018 * N)) {
        g.Put(x, y, 's');
      }
    }
  }

  // Clouds: puffs on a flat base, biggest in the middle, lit from the upper left.
  struct Puff {
    double x, y, r;
  };
  const int cloudCount = 3 + random.Int(0, 1);
  for (int i = 0; i < cloudCount; ++i) {
    const double cx = (i + random.Range(0.2, 0.8)) * N / cloudCount;
    const double base = random.Range(0.12, 0.36) * N;
    const double width = random.Range(0.12, 0.22) * N;
    std::vector<Puff> puffs;
    const int puffCount = 3 + random.Int(0, 2);
    for (int p = 0; p < puffCount; ++p) {
      const double t = (p + 0.5) / puffCount;
      const double r = (0.022 + 0.03 * (1.0 - std::fabs(2.0 * t - 1.0))) * N * random.Range(0.85, 1.15);
      puffs.push_back({cx - width / 2 + width * t, base - r * random.Range(0.1, 0.5), r});
    }
    for (int y = iround(base - 0.12 * N); y < iround(base); ++y) {
      for (int x = iround(cx - width); x <= iround(cx + width); ++x) {
        bool inside = false, lit = false;
        for (const Puff& p : puffs) {
          inside = inside || std::hypot(x + 0.5 - p.x, y + 0.5 - p.y) <= p.r;
          lit = lit || std::hypot(x + 0.5 - (p.x - 0.12 * p.r), y + 0.5 - (p.y - 0.22 * p.r)) <= p.r * 0.9;
        }
        if (inside) g.Put(x, y, lit && y < base - std::max(1.0, 0.012 * N) ? 'C' : 'c');
      }
    }
  }

  // Birds: small dark chevrons.
  const int birds = 3 + random.Int(0, 2);
  for (int i = 0; i < birds; ++i) {
    const int bx = iround(random.Range(0.08, 0.6) * N), by = iround(random.Range(0.06, 0.3) * N);
    const int span = n >= 96 ? 2 : 1;
    for (int d = 1; d <= span; ++d) {
      g.Put(bx - d, by - (d == span ? 1 : 0), 'B');
      g.Put(bx + d, by - (d == span ? 1 : 0), 'B');
    }
    g.Put(bx, by, 'B');
  }

  // A hazy range far behind everything.
  Noise1D haze(random, n, 0.13 * N), hazeFine(random, n, 0.05 * N);
  for (int x = 0; x < n; ++x) {
    const int top = iround(horizon - (0.08 + 0.09 * haze.At(x) + 0.03 * hazeFine.At(x)) * N);
    for (int y = top; y < lakeTop; ++y) g.Put(x, y, 'n');
  }

  // Far mountains: a row of peaks, tallest (farthest) first, each lit from the left
  // with a crease running down from its summit.
  Noise1D edge(random, n, 0.03 * N), snowJitter(random, n, 0.05 * N);
  struct Peak {
    double x, height, slope, crease, snow;
  };
  std::vector<Peak> peaks;
  const int peakCount = 4 + random.Int(0, 2);
  for (int i = 0; i < peakCount; ++i) {
    peaks.push_back({(i + random.Range(0.15, 0.85)) * N / peakCount, random.Range(0.14, 0.30) * N,
                     random.Range(0.55, 0.95), random.Range(0.2, 0.45), random.Range(0.14, 0.22)});
  }
  std::sort(peaks.begin(), peaks.end(), [](const Peak& p, const Peak& q) { return p.height > q.height; });
  for (size_t i = 0; i < peaks.size(); ++i) {
    const Peak& p = peaks[i];
    const double top = horizon - p.height;
    for (int x = 0; x < n; ++x) {
      const double dx = x + 0.5 - p.x;
      const double surface = top + std::fabs(dx) * p.slope + (edge.At(x + 23.0 * i) - 0.5) * 0.05 * N;
      const double zigzag = (std::abs(x % 6 - 3) - 1.5) * 0.8;
      const double snowLine = top + p.height * p.snow + (snowJitter.At(x + 17.0 * i) - 0.5) * 0.06 * N + zigzag;
      for (int y = std::max(0, static_cast<int>(surface)); y < lakeTop; ++y) {
        const bool shaded = dx > (y - top) * p.crease;
        const bool snow = y < snowLine;
        g.Put(x, y, snow ? (shaded ? 'c' : 'N') : (shaded ? 'm' : 'M'));
      }
    }
  }

  // Wooded hills in front of the mountains.
  Noise1D hillNoise(random, n, 0.28 * N), hillFine(random, n, 0.09 * N), fold(random, n, 0.12 * N);
  std::vector<int> hillTop(static_cast<size_t>(n));
  for (int x = 0; x < n; ++x) {
    const double h = 0.7 * hillNoise.At(x) + 0.3 * hillFine.At(x);
    hillTop[static_cast<size_t>(x)] = iround(horizon - (0.005 + 0.075 * h) * N);
    for (int y = hillTop[static_cast<size_t>(x)]; y < lakeTop; ++y) {
      const bool lower = y > hillTop[static_cast<size_t>(x)] + (0.015 + 0.05 * fold.At(x)) * N;
      g.Put(x, y, lower ? 'h' : 'H');
    }
  }

  // Pines along the hills, in clumps.
  Noise1D clumps(random, n, 0.16 * N);
  auto pine = [&](int cx, int baseY, int height) {
    const int crown = height - std::max(1, height / 6);
    const int tiers = height >= 9 ? 3 : 2;
    const int tierHeight = std::max(2, crown / tiers);
    const int maxHalf = std::max(1, height * 2 / 5);
    for (int r = 0; r < crown; ++r) {
      const int tier = std::min(tiers - 1, r / tierHeight);
      const int inTier = r - tier * tierHeight;
      const int tierRows = tier == tiers - 1 ? crown - tier * tierHeight : tierHeight;
      const int lo = tier * maxHalf / tiers;
      const int hi = (tier + 1) * maxHalf / tiers;
      const int half = lo + (hi - lo) * inTier / std::max(1, tierRows - 1);
      const int y = baseY - height + r;
      for (int dx = -half; dx <= half; ++dx) g.Put(cx + dx, y, dx < 0 ? 't' : 'T');
    }
    for (int y = baseY - height + crown; y < baseY; ++y) g.Put(cx, y, 'k');
  };
  for (int x = 2; x < n - 2;) {
    if (clumps.At(x) > 0.3) {
      const int h = iround(random.Range(0.045, 0.085) * N);
      pine(x, hillTop[static_cast<size_t>(x)] + iround(random.Range(0.01, 0.03) * N), std::max(4, h));
      x += std::max(2, h / 3 + static_cast<int>(random.Uniform() * 3));
    } else {
      x += 2;
    }
  }

  // The lake: flat water that mirrors the hills near the far shore and the sun below it.
  Noise1D shore(random, n, 0.22 * N);
  std::vector<int> meadowTop(static_cast<size_t>(n));
  for (int x = 0; x < n; ++x) meadowTop[static_cast<size_t>(x)] = iround((0.75 + 0.05 * shore.At(x)) * N);
  for (int x = 0; x < n; ++x) {
    for (int y = lakeTop; y < meadowTop[static_cast<size_t>(x)]; ++y) {
      const double depth = (y - lakeTop) / (0.10 * N);
      char c = depth < 0.45 || Bayer(x, y) > (depth - 0.45) * 2 ? 'L' : 'l';
      const int mirror = lakeTop - 1 - (y - lakeTop);
      const char above = g.At(x, mirror);
      if (y - lakeTop < 0.04 * N && (above == 'H' || above == 'h' || above == 'T' || above == 't' || above == 'k') &&
          (y - lakeTop) % 3 != 2) {
        c = 'h';
      }
      g.Put(x, y, c);
    }
  }
  for (int y = lakeTop + 1; y < iround(0.80 * N); y += 2) {
    const double spread = 0.02 * N + (y - lakeTop) * 0.25;
    for (int k = 0; k < 3; ++k) {
      const int x0 = iround(sunX + random.Range(-spread, spread));
      const int len = 1 + static_cast<int>(random.Uniform() * std::max(2.0, 0.03 * N));
      for (int x = x0; x < x0 + len; ++x)
        if (y < meadowTop[static_cast<size_t>(std::clamp(x, 0, n - 1))] - 1) g.Put(x, y, k == 0 ? 'S' : 's');
    }
  }
  const int ripples = std::max(4, n / 5);
  for (int i = 0; i < ripples; ++i) {
    const int x0 = static_cast<int>(random.Uniform() * n);
    const int y = lakeTop + 1 + static_cast<int>(random.Uniform() * (0.12 * N));
    const int len = 2 + static_cast<int>(random.Uniform() * std::max(2.0, 0.05 * N));
    for (int x = x0; x < x0 + len; ++x) {
      const char c = g.At(x, y);
      if (c == 'L' || c == 'l') g.Put(x, y, 'r');
    }
  }

  // Meadow: patches of two greens, tufts, a sandy shore line.
  Noise2D patches(seed ^ 0xA5A5A5A5ull, 0.16 * N);
  for (int x = 0; x < n; ++x) {
    const int top = meadowTop[static_cast<size_t>(x)];
    for (int y = top; y < n; ++y) {
      const double v = patches.At(x, y * 2.0);
      g.Put(x, y, v > 0.6 ? 'g' : 'G');
    }
    g.Put(x, top, 'y');
    if (shore.At(x + 0.5 * N) > 0.5) g.Put(x, top + 1, 'y');
  }
  // Reeds in a few clumps along the water's edge.
  Noise1D reedClumps(random, n, 0.07 * N);
  for (int x = 1; x < n - 1; ++x) {
    if (reedClumps.At(x) < 0.78) continue;
    const int top = meadowTop[static_cast<size_t>(x)];
    const int h = 1 + static_cast<int>(random.Uniform() * std::max(2.0, 0.025 * N));
    for (int y = top - h; y <= top; ++y) g.Put(x, y, 'j');
    if (random.Uniform() < 0.35) g.Put(x, top - h - 1, 'k');
  }
  const int tufts = n * n / 110;
  for (int i = 0; i < tufts; ++i) {
    const int x = static_cast<int>(random.Uniform() * n);
    const int y = iround(random.Range(0.80, 1.0) * N);
    if (g.At(x, y) == 'G' || g.At(x, y) == 'g') {
      g.Put(x, y, 'F');
      if (random.Uniform() < 0.5) {
        g.Put(x - 1, y - 1, g.At(x - 1, y - 1) == 'y' ? 'y' : 'F');
        g.Put(x + 1, y - 1, g.At(x + 1, y - 1) == 'y' ? 'y' : 'F');
      }
    }
  }

  // The cottage, left of centre, facing us, with its side wall to the right.
  const int w = std::max(7, iround(0.13 * N));
  const int wallH = std::max(4, iround(0.075 * N));
  const int hx0 = iround(0.12 * N);
  const int hx1 = hx0 + w - 1;
  const int groundY = iround(0.90 * N);
  const int wallTop = groundY - wallH;
  const int side = std::max(3, w / 2);
  // Chimney first, so the roof overlaps its foot.
  const int chX = hx1 + side / 2;
  g.FillRect(chX, wallTop - w / 2 - 1, chX + std::max(1, w / 8), wallTop - 2, 'D');
  // Front gable.
  const int apexY = wallTop - (w + 1) / 2;
  const int mid = (hx0 + hx1) / 2;
  for (int y = apexY; y < wallTop; ++y) {
    const int half = y - apexY + 1;
    for (int x = mid - half; x <= mid + half; ++x) g.Put(x, y, x <= mid ? 'X' : 'x');
  }
  // Side roof: a slanted strip from the ridge down to the eaves.
  for (int y = apexY; y < wallTop; ++y) {
    const int half = y - apexY + 1;
    for (int x = mid + half + 1; x <= mid + half + side; ++x) g.Put(x, y, ((x + y) & 3) == 0 ? 'X' : 'x');
  }
  g.FillRect(hx0, wallTop, hx1, groundY, 'Q');
  g.FillRect(hx1 + 1, wallTop, hx1 + side, groundY, 'q');
  // Door with a lit window beside it, and a window in the side wall.
  const int doorW = std::max(1, w / 5);
  const int doorH = std::max(2, wallH * 2 / 3);
  g.FillRect(mid - doorW / 2, groundY - doorH + 1, mid - doorW / 2 + doorW - 1, groundY, 'D');
  const int win = std::max(1, w / 6);
  g.FillRect(hx0 + 1, wallTop + 2, hx0 + win, wallTop + 1 + win, 'O');
  g.FillRect(hx1 - win, wallTop + 2, hx1 - 1, wallTop + 1 + win, 'O');
  g.FillRect(hx1 + 1 + side / 3, wallTop + 2, hx1 + side / 3 + win, wallTop + 1 + win, 'O');
  g.FillRect(hx0 - 1, groundY + 1, hx1 + side, groundY + 1, 'F');

  // A path from the door winding down to the bottom edge, widening as it nears us.
  for (int y = groundY + 1; y < n; ++y) {
    const double t = (y - groundY) / std::max(1.0, N - groundY);
    const double cx = mid + std::sin(t * 3.1) * 0.06 * N + t * 0.05 * N;
    const double half = 0.5 + t * 0.035 * N;
    const int x0 = iround(cx - half), x1 = iround(cx + half);
    for (int x = x0; x <= x1; ++x) g.Put(x, y, x == x1 || (x == x0 && y % 2 == 0) ? 'z' : 'y');
  }

  // Flowers, sparse far away and bigger near the bottom.
  static constexpr char kFlowers[] = {'R', 'Y', 'V', 'w'};
  const int flowers = n * n / 90;
  for (int i = 0; i < flowers; ++i) {
    const double t = std::sqrt(random.Uniform());
    const int y = iround((0.82 + 0.17 * t) * N);
    const int x = static_cast<int>(random.Uniform() * n);
    const char f = kFlowers[i % 4];
    const char here = g.At(x, y);
    if (here != 'G' && here != 'g' && here != 'F') continue;
    g.Put(x, y, f);
    if (t > 0.7 && n >= 64) {
      for (auto [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}}) {
        const char c = g.At(x + dx, y + dy);
        if (c == 'G' || c == 'g' || c == 'F') g.Put(x + dx, y + dy, f);
      }
      if (g.At(x, y + 1) == 'G' || g.At(x, y + 1) == 'g') g.Put(x, y + 1, 'F');
    }
  }
  return g.Take();
}

}  // namespace

std::optional<std::vector<std::string>> PictureGenerator::Generate(std::string_view generator, int size,
                                                                   uint64_t seed) {
  if (size < 1) return std::vector<std::string>{};
  if (generator == "landscape") return Landscape(size, seed);
  return std::nullopt;
}

std::string PictureGenerator::Known() { return "landscape"; }

}  // namespace tesserae
