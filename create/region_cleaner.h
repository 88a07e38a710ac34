// The clean-up of a Smooth puzzle: a region (cells of one palette number joined
// edge to edge) smaller than kSmallRegion cells is painted in the number of its most
// similar neighbouring region, since each such speck is a separate hunt on the board;
// unless it differs from every neighbour by more than kKeepDeltaE (an eye, a glint),
// which is a detail worth its tile.
//
// Small regions are visited smallest first, then by their first cell, and read the
// labels as earlier merges left them; passes repeat until none merges (at most
// kMaxPasses). Cost: O(cells) a pass.
#pragma once
#include <span>
#include <vector>

#include "create/color_science.h"

namespace tesserae {

class RegionCleaner {
 public:
  static constexpr int kSmallRegion = 3;       // regions of fewer cells merge
  static constexpr double kKeepDeltaE = 0.18;  // OKLab
  static constexpr int kMaxPasses = 4;

  // `labels`: a palette index a cell, width per row; negative for no tile (left alone,
  // and no neighbour).
  static void Clean(std::vector<int>& labels, int width, int height, std::span<const OkLab> palette);
};

}  // namespace tesserae
