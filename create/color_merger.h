// The colour merging of a created picture: one greedy pass over the pixels in array
// order (bottom row first) that folds each pixel into a close earlier colour.
//
// For pixel i (white (255,255,255,255) and transparent black (0,0,0,0) are skipped and
// never change): take the nearer of i − 1 and i − w (i − 1 wins a tie) when it is at
// most 60 away; otherwise the nearest earlier pixel in array order among i − 2 … 0
// that is at most 60 away; otherwise keep the colour. The distance is
// |ΔR| + |ΔG| + |ΔB| on the bytes (alpha ignored) and the whole colour, alpha
// included, is copied. Earlier pixels are read as already merged.
//
// Merge gives exactly the result of MergePlain, the literal pass kept as the
// reference, without its backward scan (up to i steps a pixel): the distinct colours
// already passed are indexed by RGB, and a search reads only those within reach of
// the searched colour. The index stays small: a merged pixel repeats a colour, and a
// pixel that keeps its own is more than 60 from every colour before it, so the
// distinct colours (white and black aside) are more than 60 apart: fewer than 840 in
// the whole RGB cube by a count of volumes, and a dozen or so within reach of any one.
// Cost: O(N), with a list of that dozen read per pixel that no neighbour takes.
#pragma once
#include <vector>

#include "engine/math.h"

namespace tesserae {

class ColorMerger {
 public:
  static constexpr int kSimilarDistance = 60;  // inclusive

  // Edits `pixels` (width per row, bottom row first) in place. A non-positive width
  // leaves them as they are; a last row cut short is fine (rows only give the
  // i − width neighbour).
  static void Merge(std::vector<Color32>& pixels, int width);
  // The same pass with the backward search as a plain scan: O(N²) at worst.
  static void MergePlain(std::vector<Color32>& pixels, int width);

  static int Distance(Color32 a, Color32 b);
  // Transparent black or opaque white: the two colours the pass leaves alone.
  static bool IsSkipped(Color32 c);
};

}  // namespace tesserae
