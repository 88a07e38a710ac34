/*
 * Each pass floods the grid into connected regions, laying their cells end to end in `members`
 * with `start` marking where each run begins, then relabels the small runs in place. The runs stay
 * as they were found for the whole pass while `labels` changes under them. A speck that has grown
 * through a merge is therefore measured at its new size only in the next pass.
 */
#include "create/region_cleaner.h"

#include <algorithm>
#include <numeric>

namespace tesserae {

void RegionCleaner::Clean(std::vector<int>& labels, int width, int height, std::span<const OkLab> palette) {
  if (width <= 0 || height <= 0 || labels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
  const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The limit is squared once here, so the distances below are compared without taking roots.
  const int64_t keep = ColorScience::SquaredFromDeltaE(kKeepDeltaE);
  std::vector<int> region(cells);
  std::vector<size_t> stack;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    // Regions by flood fill, numbered in the order of their first cell.
    std::fill(region.begin(), region.end(), -1);
    std::vector<size_t> start;  // first cell of each region's run in `members`
    std::vector<size_t> members;
    members.reserve(cells);
    for (size_t first = 0; first < cells; ++first) {
      if (region[first] >= 0 || labels[first] < 0) continue;
      const int id = static_cast<int>(start.size());
      start.push_back(members.size());
      region[first] = id;
      // An explicit stack instead of recursion: one region may cover the entire grid.
      stack.assign(1, first);
      while (!stack.empty()) {
        const size_t i = stack.back();
        stack.pop_back();
        members.push_back(i);
        const int x = static_cast<int>(i % static_cast<size_t>(width));
        auto visit = [&](size_t j) {
          if (region[j] < 0 && labels[j] == labels[first]) {
            // Marked when pushed, not when popped, so a cell reached from two sides enters
            // `members` once.
            region[j] = id;
            stack.push_back(j);
          }
        };
        // The tests on x stop a step from wrapping between rows: at width 5, cells 4 and 5 are
        // consecutive but not neighbours.
        if (x > 0) visit(i - 1);
        if (x + 1 < width) visit(i + 1);
        if (i >= static_cast<size_t>(width)) visit(i - static_cast<size_t>(width));
        if (i + static_cast<size_t>(width) < cells) visit(i + static_cast<size_t>(width));
      }
    }
    // A closing entry gives the last region an end too: starts 0, 4, 5 and 7 mean sizes 4, 1 and
    // 2.
    start.push_back(members.size());

    std::vector<int> small;
    for (int r = 0; r + 1 < static_cast<int>(start.size()); ++r)
      if (start[static_cast<size_t>(r) + 1] - start[static_cast<size_t>(r)] < static_cast<size_t>(kSmallRegion))
        small.push_back(r);
    std::stable_sort(small.begin(), small.end(), [&](int a, int b) {
      return start[static_cast<size_t>(a) + 1] - start[static_cast<size_t>(a)] <
             start[static_cast<size_t>(b) + 1] - start[static_cast<size_t>(b)];
    });

    bool merged = false;
    for (int r : small) {
      const size_t from = start[static_cast<size_t>(r)], to = start[static_cast<size_t>(r) + 1];
      const int own = labels[members[from]];
      int best = -1;
      int64_t bestDistance = INT64_MAX;
      for (size_t m = from; m < to; ++m) {
        const size_t i = members[m];
        const int x = static_cast<int>(i % static_cast<size_t>(width));
        auto consider = [&](size_t j) {
          const int l = labels[j];
          // A neighbouring speck that took this region's number earlier in the pass is skipped
          // here as well.
          if (l < 0 || l == own || static_cast<size_t>(l) >= palette.size()) return;
          const int64_t d =
              ColorScience::DistanceSquared(palette[static_cast<size_t>(own)], palette[static_cast<size_t>(l)]);
          // Equal distances go to the lower palette number, so the result doesn't depend on the
          // order in which neighbours are looked at.
          if (d < bestDistance || (d == bestDistance && l < best)) {
            bestDistance = d;
            best = l;
          }
        };
        if (x > 0) consider(i - 1);
        if (x + 1 < width) consider(i + 1);
        if (i >= static_cast<size_t>(width)) consider(i - static_cast<size_t>(width));
        if (i + static_cast<size_t>(width) < cells) consider(i + static_cast<size_t>(width));
      }
      // `best` is still -1 when the region touches only the border or cells without a tile. A
      // distance exactly at the limit merges.
      if (best < 0 || bestDistance > keep) continue;
      for (size_t m = from; m < to; ++m) labels[members[m]] = best;
      merged = true;
    }
    if (!merged) break;
  }
}

}  // namespace tesserae
