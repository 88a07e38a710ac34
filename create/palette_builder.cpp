#include "create/palette_builder.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace tesserae {

namespace {

int32_t Axis(const OkLab& p, int axis) { return axis == 0 ? p.L : axis == 1 ? p.a : p.b; }

struct Box {
  size_t begin = 0, end = 0;  // into the order of cells
  std::array<int64_t, 3> sum{};
  std::array<int64_t, 3> squares{};
  int64_t count() const { return static_cast<int64_t>(end - begin); }
  // n × variance along an axis, and the squared error of the whole box.
  int64_t Spread(int axis) const { return count() ? squares[axis] - sum[axis] * sum[axis] / count() : 0; }
  int64_t Error() const { return Spread(0) + Spread(1) + Spread(2); }
  OkLab Mean() const {
    auto mean = [&](int axis) {
      const int64_t n = count(), s = sum[axis];
      return static_cast<int32_t>(s >= 0 ? (2 * s + n) / (2 * n) : -((-2 * s + n) / (2 * n)));
    };
    return {mean(0), mean(1), mean(2)};
  }
};

Box MakeBox(std::span<const OkLab> labs, const std::vector<uint32_t>& order, size_t begin, size_t end) {
  Box box{begin, end, {}, {}};
  for (size_t i = begin; i < end; ++i) {
    const OkLab& p = labs[order[i]];
    for (int axis = 0; axis < 3; ++axis) {
      const int64_t v = Axis(p, axis);
      box.sum[axis] += v;
      box.squares[axis] += v * v;
    }
  }
  return box;
}

// Where to cut a run of cells sorted along an axis: the first index of the upper
// half, chosen for the least summed squared error of the halves (ties: the earliest).
size_t BestCut(std::span<const OkLab> labs, const std::vector<uint32_t>& order, size_t begin, size_t end) {
  const size_t n = end - begin;
  std::vector<std::array<int64_t, 4>> prefix(n + 1, std::array<int64_t, 4>{});
  for (size_t i = 0; i < n; ++i) {
    const OkLab& p = labs[order[begin + i]];
    prefix[i + 1] = {prefix[i][0] + p.L, prefix[i][1] + p.a, prefix[i][2] + p.b,
                     prefix[i][3] + int64_t{p.L} * p.L + int64_t{p.a} * p.a + int64_t{p.b} * p.b};
  }
  auto error = [&](size_t from, size_t to) {
    const int64_t count = static_cast<int64_t>(to - from);
    int64_t squares = prefix[to][3] - prefix[from][3], spread = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const int64_t sum = prefix[to][static_cast<size_t>(axis)] - prefix[from][static_cast<size_t>(axis)];
      spread += sum * sum / count;
    }
    return squares - spread;
  };
  size_t best = begin + n / 2;
  int64_t bestError = INT64_MAX;
  for (size_t cut = 1; cut < n; ++cut) {
    const int64_t e = error(0, cut) + error(cut, n);
    if (e < bestError) {
      bestError = e;
      best = begin + cut;
    }
  }
  return best;
}

// Ties go to the first colour.
size_t Nearest(const OkLab& p, const std::vector<OkLab>& centres) {
  size_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (size_t k = 0; k < centres.size(); ++k) {
    const int64_t d = ColorScience::DistanceSquared(p, centres[k]);
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best;
}

uint32_t Key(Color32 c) { return uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24; }

int32_t RoundedMean(int64_t sum, int64_t n) { return static_cast<int32_t>((2 * sum + n) / (2 * n)); }

}  // namespace

PaletteBuilder::Result PaletteBuilder::Build(std::span<const LinearRgb> linear, std::span<const OkLab> labs,
                                             int colours) {
  Result result;
  const size_t n = std::min(linear.size(), labs.size());
  if (n == 0) return result;
  colours = std::clamp(colours, kMinColours, kMaxColours);

  // Median cut to kMaxColours boxes, keeping the seeds at `colours` and each count's error.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::vector<Box> boxes{MakeBox(labs, order, 0, n)};
  std::array<int64_t, kMaxColours + 1> error{};
  error[1] = boxes[0].Error();
  std::vector<OkLab> seeds;
  for (int count = 1; count <= kMaxColours; ++count) {
    if (count == colours) {
      for (const Box& b : boxes) seeds.push_back(b.Mean());
    }
    if (count == kMaxColours) break;
    size_t pick = boxes.size();
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].count() < 2 || boxes[i].Error() == 0) continue;
      if (pick == boxes.size() || boxes[i].Error() > boxes[pick].Error()) pick = i;
    }
    if (pick == boxes.size()) {
      // Nothing left to split: every later count has this error, and these seeds.
      for (int c = count + 1; c <= kMaxColours; ++c) error[c] = error[count];
      if (seeds.empty())
        for (const Box& b : boxes) seeds.push_back(b.Mean());
      break;
    }
    const Box box = boxes[pick];
    int axis = 0;
    for (int a = 1; a < 3; ++a)
      if (box.Spread(a) > box.Spread(axis)) axis = a;
    // A total order (value, then index), so every sort gives the same halves.
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(box.begin),
              order.begin() + static_cast<std::ptrdiff_t>(box.end), [&](uint32_t x, uint32_t y) {
                const int32_t vx = Axis(labs[x], axis), vy = Axis(labs[y], axis);
                return vx != vy ? vx < vy : x < y;
              });
    // The cut where the two halves' error is least (on three even groups, the plain
    // median would halve the middle one).
    const size_t middle = BestCut(labs, order, box.begin, box.end);
    boxes[pick] = MakeBox(labs, order, box.begin, middle);
    boxes.push_back(MakeBox(labs, order, middle, box.end));
    int64_t total = 0;
    for (const Box& b : boxes) total += b.Error();
    error[count + 1] = total;
  }

  const int64_t cells = static_cast<int64_t>(n);
  const int64_t goodEnough = ColorScience::SquaredFromDeltaE(kGoodEnoughDeltaE) * cells;
  result.recommended = kMaxColours;
  for (int count = kMinColours; count <= kMaxColours; ++count) {
    if (error[count] <= goodEnough || error[count] * kNearBestDenominator <= error[kMaxColours] * kNearBestNumerator) {
      result.recommended = count;
      break;
    }
  }

  // Few enough distinct colours: those, exactly.
  std::vector<Color32> exact(n);
  for (size_t i = 0; i < n; ++i) exact[i] = ColorScience::ToSrgb(linear[i]);
  std::vector<uint32_t> keys(n);
  std::transform(exact.begin(), exact.end(), keys.begin(), Key);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  // A drawing of a few flat colours: all of them.
  if (keys.size() <= static_cast<size_t>(kMaxColours))
    result.recommended = std::clamp(static_cast<int>(keys.size()), kMinColours, kMaxColours);
  if (keys.size() <= static_cast<size_t>(colours)) {
    for (uint32_t k : keys) {
      const Color32 c{static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k >> 16),
                      static_cast<uint8_t>(k >> 24)};
      result.colours.push_back(c);
      result.labs.push_back(ColorScience::ToOkLab(c));
    }
    return result;
  }

  // k-means from the median cut's seeds.
  std::vector<OkLab> centres = seeds;
  std::vector<uint32_t> cluster(n, UINT32_MAX);
  for (int round = 0; round < kMaxRounds; ++round) {
    bool moved = false;
    for (size_t i = 0; i < n; ++i) {
      const auto k = static_cast<uint32_t>(Nearest(labs[i], centres));
      if (k != cluster[i]) {
        cluster[i] = k;
        moved = true;
      }
    }
    if (!moved) break;
    std::vector<std::array<int64_t, 4>> sums(centres.size(), std::array<int64_t, 4>{});
    for (size_t i = 0; i < n; ++i) {
      auto& s = sums[cluster[i]];
      s[0] += labs[i].L;
      s[1] += labs[i].a;
      s[2] += labs[i].b;
      s[3] += 1;
    }
    for (size_t k = 0; k < centres.size(); ++k) {
      const auto& s = sums[k];
      if (s[3] == 0) continue;
      auto mean = [&](int64_t v) {
        return static_cast<int32_t>(v >= 0 ? (2 * v + s[3]) / (2 * s[3]) : -((-2 * v + s[3]) / (2 * s[3])));
      };
      centres[k] = {mean(s[0]), mean(s[1]), mean(s[2])};
    }
  }

  // Each colour: the mean in linear light of the nearer half of its cells, so the
  // blends along its edges do not tint it.
  std::vector<int64_t> distance(n);
  std::vector<std::vector<int64_t>> byCluster(centres.size());
  for (size_t i = 0; i < n; ++i) {
    distance[i] = ColorScience::DistanceSquared(labs[i], centres[cluster[i]]);
    byCluster[cluster[i]].push_back(distance[i]);
  }
  std::vector<int64_t> median(centres.size(), 0);
  for (size_t k = 0; k < centres.size(); ++k) {
    std::vector<int64_t>& d = byCluster[k];
    if (d.empty()) continue;
    // The value at the middle is the same whatever order nth_element leaves.
    std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
    median[k] = d[d.size() / 2];
  }
  std::vector<std::array<int64_t, 4>> sums(centres.size(), std::array<int64_t, 4>{});
  for (size_t i = 0; i < n; ++i) {
    if (distance[i] > median[cluster[i]]) continue;
    auto& s = sums[cluster[i]];
    s[0] += linear[i].r;
    s[1] += linear[i].g;
    s[2] += linear[i].b;
    s[3] += 1;
  }
  std::vector<uint32_t> seen;
  for (const auto& s : sums) {
    if (s[3] == 0) continue;
    const Color32 c =
        ColorScience::ToSrgb(LinearRgb{RoundedMean(s[0], s[3]), RoundedMean(s[1], s[3]), RoundedMean(s[2], s[3])});
    if (std::find(seen.begin(), seen.end(), Key(c)) != seen.end()) continue;
    seen.push_back(Key(c));
    result.colours.push_back(c);
    result.labs.push_back(ColorScience::ToOkLab(c));
  }
  return result;
}

}  // namespace tesserae
