#include "create/palette_builder.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace tesserae {

namespace {

int32_t Axis(const OkLab& p, int axis) { return axis == 0 ? p.L : axis == 1 ? p.a : p.b; }

// Halves away from zero.
int32_t RoundedMean(int64_t sum, int64_t n) {
  return static_cast<int32_t>(sum >= 0 ? (2 * sum + n) / (2 * n) : -((-2 * sum + n) / (2 * n)));
}

// Cells of all but the same colour (within 1/256 of OKLab's unit, far below a visible
// step), gathered with their count: median cut and k-means run on far fewer points.
struct Point {
  OkLab lab;
  int64_t weight = 1;
};

struct Box {
  size_t begin = 0, end = 0;  // into the order of points
  int64_t weight = 0;
  std::array<int64_t, 3> sum{};
  std::array<int64_t, 3> squares{};
  // Σ weight × variance along an axis, and the squared error of the whole box.
  int64_t Spread(int axis) const {
    const auto a = static_cast<size_t>(axis);
    return weight ? squares[a] - sum[a] * sum[a] / weight : 0;
  }
  int64_t Error() const { return Spread(0) + Spread(1) + Spread(2); }
  OkLab Mean() const { return {RoundedMean(sum[0], weight), RoundedMean(sum[1], weight), RoundedMean(sum[2], weight)}; }
};

Box MakeBox(const std::vector<Point>& points, const std::vector<uint32_t>& order, size_t begin, size_t end) {
  Box box{begin, end, 0, {}, {}};
  for (size_t i = begin; i < end; ++i) {
    const Point& p = points[order[i]];
    box.weight += p.weight;
    for (int axis = 0; axis < 3; ++axis) {
      const int64_t v = Axis(p.lab, axis);
      box.sum[static_cast<size_t>(axis)] += p.weight * v;
      box.squares[static_cast<size_t>(axis)] += p.weight * v * v;
    }
  }
  return box;
}

// Where to cut a run of points sorted along an axis: the first index of the upper
// half, chosen for the least summed squared error of the halves (ties: the earliest).
size_t BestCut(const std::vector<Point>& points, const std::vector<uint32_t>& order, size_t begin, size_t end,
               std::vector<std::array<int64_t, 5>>& prefix) {
  const size_t n = end - begin;
  prefix.assign(n + 1, std::array<int64_t, 5>{});
  for (size_t i = 0; i < n; ++i) {
    const Point& p = points[order[begin + i]];
    const int64_t w = p.weight;
    prefix[i + 1] = {
        prefix[i][0] + w * p.lab.L, prefix[i][1] + w * p.lab.a, prefix[i][2] + w * p.lab.b,
        prefix[i][3] + w * (int64_t{p.lab.L} * p.lab.L + int64_t{p.lab.a} * p.lab.a + int64_t{p.lab.b} * p.lab.b),
        prefix[i][4] + w};
  }
  auto error = [&](size_t from, size_t to) {
    const int64_t weight = prefix[to][4] - prefix[from][4];
    int64_t spread = 0;
    for (size_t axis = 0; axis < 3; ++axis) {
      const int64_t sum = prefix[to][axis] - prefix[from][axis];
      spread += sum * sum / weight;
    }
    return prefix[to][3] - prefix[from][3] - spread;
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

// Lloyd's rounds of k-means on weighted points, until nothing moves.
// Pinned centres (details) stay where they are.
void Settle(const std::vector<Point>& points, std::vector<OkLab>& centres, int rounds,
            const std::vector<uint8_t>& pinned = {}) {
  std::vector<uint32_t> assigned(points.size(), UINT32_MAX);
  for (int round = 0; round < rounds; ++round) {
    bool moved = false;
    for (size_t i = 0; i < points.size(); ++i) {
      const auto k = static_cast<uint32_t>(Nearest(points[i].lab, centres));
      if (k != assigned[i]) {
        assigned[i] = k;
        moved = true;
      }
    }
    if (!moved) break;
    std::vector<std::array<int64_t, 4>> sums(centres.size(), std::array<int64_t, 4>{});
    for (size_t i = 0; i < points.size(); ++i) {
      auto& s = sums[assigned[i]];
      const int64_t w = points[i].weight;
      s[0] += w * points[i].lab.L;
      s[1] += w * points[i].lab.a;
      s[2] += w * points[i].lab.b;
      s[3] += w;
    }
    for (size_t k = 0; k < centres.size(); ++k) {
      const auto& s = sums[k];
      if (s[3] > 0 && (k >= pinned.size() || !pinned[k]))
        centres[k] = {RoundedMean(s[0], s[3]), RoundedMean(s[1], s[3]), RoundedMean(s[2], s[3])};
    }
  }
}

// The cells gathered into bins 1/256 of the OKLab unit a side, in key order.
std::vector<Point> Gather(std::span<const OkLab> labs) {
  constexpr int kShift = 6, kOffset = 1 << 15;
  auto key = [&](const OkLab& p) {
    return uint64_t(uint32_t(p.L + kOffset) >> kShift) << 40 | uint64_t(uint32_t(p.a + kOffset) >> kShift) << 20 |
           uint64_t(uint32_t(p.b + kOffset) >> kShift);
  };
  std::vector<std::pair<uint64_t, uint32_t>> keyed(labs.size());
  for (size_t i = 0; i < labs.size(); ++i) keyed[i] = {key(labs[i]), static_cast<uint32_t>(i)};
  std::sort(keyed.begin(), keyed.end());
  std::vector<Point> points;
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i;
    std::array<int64_t, 3> sum{};
    while (j < keyed.size() && keyed[j].first == keyed[i].first) {
      const OkLab& p = labs[keyed[j].second];
      sum[0] += p.L;
      sum[1] += p.a;
      sum[2] += p.b;
      ++j;
    }
    const auto count = static_cast<int64_t>(j - i);
    points.push_back({{RoundedMean(sum[0], count), RoundedMean(sum[1], count), RoundedMean(sum[2], count)}, count});
    i = j;
  }
  return points;
}

}  // namespace

PaletteBuilder::Result PaletteBuilder::Build(std::span<const LinearRgb> linear, std::span<const OkLab> labs,
                                             int colours, std::span<const OkLab> details) {
  Result result;
  const size_t n = std::min(linear.size(), labs.size());
  if (n == 0) return result;
  colours = std::clamp(colours, kMinColours, kMaxColours);

  // Median cut to kMaxColours boxes, keeping the seeds at `colours` and each count's error.
  const std::vector<Point> points = Gather(labs);
  std::vector<uint32_t> order(points.size());
  std::iota(order.begin(), order.end(), 0u);
  std::vector<Box> boxes{MakeBox(points, order, 0, points.size())};
  std::vector<std::array<int64_t, 5>> prefix;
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
      if (boxes[i].end - boxes[i].begin < 2 || boxes[i].Error() == 0) continue;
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
                const int32_t vx = Axis(points[x].lab, axis), vy = Axis(points[y].lab, axis);
                return vx != vy ? vx < vy : x < y;
              });
    const size_t middle = BestCut(points, order, box.begin, box.end, prefix);
    boxes[pick] = MakeBox(points, order, box.begin, middle);
    boxes.push_back(MakeBox(points, order, middle, box.end));
    int64_t total = 0;
    for (const Box& b : boxes) total += b.Error();
    error[count + 1] = total;
  }

  const int64_t goodEnough = ColorScience::SquaredFromDeltaE(kGoodEnoughDeltaE) * static_cast<int64_t>(n);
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
  std::transform(exact.begin(), exact.end(), keys.begin(), [](Color32 c) { return c.Packed(); });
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

  // k-means from the median cut's seeds, on the gathered points.
  std::vector<OkLab> centres = seeds;
  Settle(points, centres, kMaxRounds);

  // Details no colour is near (an iris, a glint): the worst one takes the place of
  // the colour whose cells lose least by going to their next nearest, and k-means
  // settles again; a few times at most.
  const int64_t far = ColorScience::SquaredFromDeltaE(kDetailDeltaE);
  std::vector<uint8_t> pinned(centres.size(), 0);
  for (int rescue = 0; rescue < std::max(1, colours / 16) && centres.size() >= 3 && !details.empty(); ++rescue) {
    size_t worst = details.size();
    int64_t worstDistance = far;
    for (size_t i = 0; i < details.size(); ++i) {
      const int64_t d = ColorScience::DistanceSquared(details[i], centres[Nearest(details[i], centres)]);
      if (d > worstDistance) {
        worstDistance = d;
        worst = i;
      }
    }
    if (worst == details.size()) break;
    std::vector<int64_t> loss(centres.size(), 0);
    for (const Point& p : points) {
      int64_t d1 = INT64_MAX, d2 = INT64_MAX;
      size_t k1 = 0;
      for (size_t k = 0; k < centres.size(); ++k) {
        const int64_t d = ColorScience::DistanceSquared(p.lab, centres[k]);
        if (d < d1) {
          d2 = d1;
          d1 = d;
          k1 = k;
        } else if (d < d2) {
          d2 = d;
        }
      }
      loss[k1] += p.weight * (d2 - d1);
    }
    // Never a detail given its colour before: it would lose the least.
    for (size_t k = 0; k < centres.size(); ++k)
      if (pinned[k]) loss[k] = INT64_MAX;
    const auto chosen = static_cast<size_t>(std::min_element(loss.begin(), loss.end()) - loss.begin());
    centres[chosen] = details[worst];
    pinned[chosen] = 1;
    Settle(points, centres, 2, pinned);
  }

  std::vector<uint32_t> cluster(n);
  for (size_t i = 0; i < n; ++i) cluster[i] = static_cast<uint32_t>(Nearest(labs[i], centres));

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
    // A detail's colour is its own cells', not its neighbours' that came along.
    const int64_t reach = pinned[cluster[i]] ? std::min(median[cluster[i]], far / 4) : median[cluster[i]];
    if (distance[i] > reach) continue;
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
    if (std::find(seen.begin(), seen.end(), c.Packed()) != seen.end()) continue;
    seen.push_back(c.Packed());
    result.colours.push_back(c);
    result.labs.push_back(ColorScience::ToOkLab(c));
  }
  return result;
}

}  // namespace tesserae
