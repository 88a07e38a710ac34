// The palette of a Smooth puzzle: K colours for a grid of cell colours, by median cut
// in OKLab seeding k-means in OKLab. Integer arithmetic and total orders throughout,
// so the same cells give the same palette on every platform and standard library.
//
// Cells with no more distinct colours than K keep exactly their own colours (pixel
// art, flat drawings). Otherwise median cut splits, one box at a time, the box with
// the largest squared error across its widest axis, at the cut that leaves the two
// halves the least error (the median for one spread-out cluster; on three even
// groups the plain median would halve the middle one). The K boxes' means seed
// k-means, which moves each colour to the mean of the cells nearest it (ΔE in
// OKLab) until nothing moves. A palette colour is the mean, in linear light, of the
// nearer half of its cells, so the blends along its edges do not tint it. Then a
// detail (a cell that stands out from its neighbours, not one between two of them)
// farther than kDetailDeltaE from every colour takes the place of the colour whose
// cells lose least by going to their next nearest: the wide areas would otherwise
// take every colour, and an eye would go. Median cut
// runs on to kMaxColours boxes either way: the error it leaves at each count gives
// the recommended count.
//
// Cost: median cut sorts each split box (N log N a level), k-means N × K a round, at
// most kMaxRounds rounds. About 8 ms for a 200 × 200 grid at K = 24.
#pragma once
#include <span>
#include <vector>

#include "create/color_science.h"

namespace tesserae {

class PaletteBuilder {
 public:
  static constexpr int kMinColours = 2;
  static constexpr int kMaxColours = 48;
  static constexpr int kMaxRounds = 12;
  // The count is recommended once its error is within this ratio (squared: 1.25²) of
  // the error at kMaxColours, or under kGoodEnoughDeltaE on average.
  static constexpr int64_t kNearBestNumerator = 25 * 25, kNearBestDenominator = 20 * 20;
  static constexpr double kGoodEnoughDeltaE = 0.02;
  static constexpr double kDetailDeltaE = 0.07;

  struct Result {
    std::vector<Color32> colours;  // opaque, distinct
    std::vector<OkLab> labs;       // of `colours`, in the same order
    int recommended = 0;           // kMinColours … kMaxColours; 0 for no cells
  };

  // `linear` and `labs` describe the same cells, one entry each. `details`: colours
  // of cells that stand out from their neighbours rather than blend them, each of
  // which earns a colour of its own when none is within kDetailDeltaE (at most one
  // for every 16 colours).
  static Result Build(std::span<const LinearRgb> linear, std::span<const OkLab> labs, int colours,
                      std::span<const OkLab> details = {});
};

}  // namespace tesserae
