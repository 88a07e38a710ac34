/*
 * Builds square puzzles out of photos and measures them. A Source is prepared once per photo: it
 * looks for a pixel art grid and keeps a shrunken image in linear light, so that many crops can be
 * tried without reading the whole photo again. MakeSmooth samples a crop into n × n cells, gets a
 * palette for the opaque ones, gives each cell a palette number and writes the tiles from those
 * numbers. MakeClassic starts from a finished colour grid instead. The palette numbers, with −1
 * for a cell without a tile, link the matching, cleaning and writing steps, and both makers end in
 * Measure for their statistics.
 */
#include "create/puzzle_maker.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_set>

#include "create/color_merger.h"
#include "create/color_science.h"
#include "create/create_manager.h"
#include "create/palette_builder.h"
#include "create/region_cleaner.h"
#include "engine/texture.h"

namespace tesserae {

namespace {

// Stored for cells with no tile; its zero alpha is what IsTile tests.
constexpr Color32 kNoTile{0, 0, 0, 0};

// The 8 × 8 Bayer matrix: each threshold 0 … 63 once, spread as evenly as can be.
constexpr std::array<std::array<int, 8>, 8> kBayer{{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// Opaque white counts as empty just as transparency does, so white cells add nothing to the tiles,
// colours or painting time in Measure. White at alpha 254 is still a tile.
bool IsTile(Color32 c) { return c.a != 0 && !(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255); }

// The nearest palette colour and the next nearest (ties to the lower index).
std::pair<int, int> TwoNearest(const OkLab& p, const std::vector<OkLab>& palette) {
  // Both stay −1 for an empty palette, and `second` stays −1 when there is just one colour;
  // callers test for that before indexing.
  int first = -1, second = -1;
  int64_t d1 = INT64_MAX, d2 = INT64_MAX;
  for (int k = 0; k < static_cast<int>(palette.size()); ++k) {
    const int64_t d = ColorScience::DistanceSquared(p, palette[static_cast<size_t>(k)]);
    // The strict comparison keeps the lower index on a tie. The old best moves down before it is
    // replaced: distances 9, 4, 6 give first 0, then first 1 with second 0, then second 2.
    if (d < d1) {
      second = first;
      d2 = d1;
      first = k;
      d1 = d;
    } else if (d < d2) {
      second = k;
      d2 = d;
    }
  }
  return {first, second};
}

}  // namespace

// Box-filtered by a whole factor: each pixel the mean of factor × factor photo
// pixels, in linear light premultiplied by alpha, so averaging it again is the same
// as averaging the photo over the union of the boxes.
PuzzleMaker::LinearImage PuzzleMaker::LinearImage::Of(const Texture& photo, int factor) {
  LinearImage image;
  factor = std::max(1, factor);
  image.factor = factor;
  // Rounds down, so pixels left over at the high end of each axis are dropped: 1001 columns at
  // factor 2 give 500, and the last column is never read. MakeSmooth clamps its scaled crop for
  // this reason.
  image.width = photo.width() / factor;
  image.height = photo.height() / factor;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, {});
  const std::vector<Color32>& source = photo.GetPixels32();
  const uint64_t area = static_cast<uint64_t>(factor) * factor;
  // Linear light × 255, an opaque pixel's premultiplied value.
  std::array<uint32_t, 256> opaqueValue;
  // The same product as the general branch below gives at alpha 255, looked up instead of
  // multiplied because most photos are opaque throughout.
  for (size_t i = 0; i < opaqueValue.size(); ++i) opaqueValue[i] = uint32_t{kSrgbToLinear[i]} * 255;
  // Sums of red, green, blue and alpha for one output row, cleared and reused for the next. The
  // photo is thus read line by line in memory order.
  std::vector<std::array<uint64_t, 4>> row(static_cast<size_t>(image.width));
  for (int y = 0; y < image.height; ++y) {
    std::fill(row.begin(), row.end(), std::array<uint64_t, 4>{});
    for (int dy = 0; dy < factor; ++dy) {
      const Color32* line = source.data() + static_cast<size_t>(y * factor + dy) * photo.width();
      for (int x = 0; x < image.width; ++x) {
        auto& s = row[static_cast<size_t>(x)];
        uint64_t r = 0, g = 0, b = 0, a = 0;
        for (int dx = 0; dx < factor; ++dx) {
          const Color32 c = line[x * factor + dx];
          if (c.a == 255) {
            r += opaqueValue[c.r];
            g += opaqueValue[c.g];
            b += opaqueValue[c.b];
          } else {
            r += static_cast<uint64_t>(kSrgbToLinear[c.r]) * c.a;
            g += static_cast<uint64_t>(kSrgbToLinear[c.g]) * c.a;
            b += static_cast<uint64_t>(kSrgbToLinear[c.b]) * c.a;
          }
          a += c.a;
        }
        s[0] += r;
        s[1] += g;
        s[2] += b;
        s[3] += a;
      }
    }
    for (int x = 0; x < image.width; ++x) {
      const auto& s = row[static_cast<size_t>(x)];
      // Adding half the area rounds to the nearest value. Alpha is stored × 256 to keep its
      // fraction: at factor 2, alphas 255, 255, 255 and 0 sum to 765 and are stored as 48960,
      // which is 191.25 × 256.
      image.pixels[static_cast<size_t>(y) * image.width + x] = {
          static_cast<uint32_t>((s[0] + area / 2) / area), static_cast<uint32_t>((s[1] + area / 2) / area),
          static_cast<uint32_t>((s[2] + area / 2) / area), static_cast<uint32_t>((s[3] * 256 + area / 2) / area)};
    }
  }
  return image;
}

namespace {

// The cells of a crop (in the image's pixels), each the area average in linear light
// of the pixels under it. Each pixel falls in exactly one cell; a crop narrower than
// the grid repeats pixels instead. A cell under half covered is transparent.
void AreaAverage(const PuzzleMaker::LinearImage& image, PhotoRect crop, int n, std::vector<LinearRgb>& linear,
                 std::vector<uint8_t>& opaque) {
  const int stride = image.width;
  // Column bounds, worked out once for all rows. Each cell ends where the next begins, so nothing
  // is skipped or counted twice: 10 pixels over 4 cells split at 0, 2, 5, 7, 10.
  std::vector<int> xs(static_cast<size_t>(n)), xe(static_cast<size_t>(n));
  for (int g = 0; g < n; ++g) {
    xs[static_cast<size_t>(g)] = crop.x + static_cast<int>(static_cast<int64_t>(g) * crop.width / n);
    const int end = crop.x + static_cast<int>(static_cast<int64_t>(g + 1) * crop.width / n);
    // At least one pixel, or a cell would have nothing to average. With 3 pixels for 6 cells the
    // starts are 0, 0, 1, 1, 2, 2, and each pixel serves two cells. The start is always below the
    // crop's width, so the extra pixel stays inside.
    xe[static_cast<size_t>(g)] = std::max(end, xs[static_cast<size_t>(g)] + 1);
  }
  linear.assign(static_cast<size_t>(n) * n, {});
  opaque.assign(static_cast<size_t>(n) * n, 0);
  // Per cell: red, green, blue, alpha, and the number of pixels added, which the coverage test
  // needs.
  std::vector<std::array<uint64_t, 5>> sums(static_cast<size_t>(n));
  for (int gy = 0; gy < n; ++gy) {
    const int ys = crop.y + static_cast<int>(static_cast<int64_t>(gy) * crop.height / n);
    const int ye = std::max(crop.y + static_cast<int>(static_cast<int64_t>(gy + 1) * crop.height / n), ys + 1);
    std::fill(sums.begin(), sums.end(), std::array<uint64_t, 5>{});
    for (int y = ys; y < ye; ++y) {
      const std::array<uint32_t, 4>* row = image.pixels.data() + static_cast<size_t>(y) * stride;
      for (int gx = 0; gx < n; ++gx) {
        auto& s = sums[static_cast<size_t>(gx)];
        const int from = xs[static_cast<size_t>(gx)], to = xe[static_cast<size_t>(gx)];
        for (int x = from; x < to; ++x) {
          s[0] += row[x][0];
          s[1] += row[x][1];
          s[2] += row[x][2];
          s[3] += row[x][3];
        }
        s[4] += static_cast<uint64_t>(to - from);
      }
    }
    for (int gx = 0; gx < n; ++gx) {
      const auto& s = sums[static_cast<size_t>(gx)];
      // Exactly half covered still counts as opaque: one opaque pixel of two gives 65280 × 2 on
      // the left and 2 × 65280 on the right, which is not less. The test for zero also protects
      // the division by alpha below.
      const size_t i = static_cast<size_t>(gy) * n + gx;
      // Alpha is kept × 256, the colours × alpha (0 … 255).
      if (s[3] * 2 < s[4] * 255 * 256 || s[3] == 0) continue;
      opaque[i] = 1;
      const uint64_t alpha = s[3];  // Σ a × 256
      // Divides the alpha back out, so transparent pixels do not darken the cell. One opaque pixel
      // of value C beside a clear one sums to C × 255 with alpha 65280, and C × 255 × 256 / 65280
      // is C again.
      auto mean = [&](uint64_t v) { return static_cast<int32_t>((v * 256 + alpha / 2) / alpha); };
      linear[i] = {mean(s[0]), mean(s[1]), mean(s[2])};
    }
  }
}

// Forces a crop into the photo with at least one pixel each way. The corner is clamped first
// because the size limits depend on it: in a photo 100 wide, x = 120 and width 30 become 99 and 1.
// The photo must not be empty, or the clamp bounds would cross; both callers check that first.
PhotoRect Inside(const Texture& photo, PhotoRect crop) {
  crop.x = std::clamp(crop.x, 0, photo.width() - 1);
  crop.y = std::clamp(crop.y, 0, photo.height() - 1);
  crop.width = std::clamp(crop.width, 1, photo.width() - crop.x);
  crop.height = std::clamp(crop.height, 1, photo.height() - crop.y);
  return crop;
}

// Squared distance from p to the segment a–b.
int64_t SegmentDistance(const OkLab& p, const OkLab& a, const OkLab& b) {
  const int64_t dL = b.L - a.L, da = b.a - a.a, db = b.b - a.b;
  const int64_t eL = p.L - a.L, ea = p.a - a.a, eb = p.b - a.b;
  // `along` / `length` is how far along the segment the foot of p lies, 0 at a and 1 at b. Keeping
  // the two apart avoids a fraction.
  const int64_t along = eL * dL + ea * da + eb * db, length = dL * dL + da * da + db * db;
  // Before a, or when a and b are the same colour, the distance is simply to a. Details passes
  // such equal pairs, and the test keeps the division below from being by zero.
  if (along <= 0 || length == 0) return eL * eL + ea * ea + eb * eb;
  if (along >= length) return ColorScience::DistanceSquared(p, b);
  // Pythagoras: the squared distance to a, less the squared part along the segment. For a = (0, 0,
  // 0), b = (10, 0, 0), p = (4, 3, 0): 25 − 40 × 40 / 100 = 9.
  return eL * eL + ea * ea + eb * eb - along * along / length;
}

// Cells that stand out from their neighbours instead of lying between two of them (as
// a cell across an edge does): farther than the detail distance from every segment
// between two of its differing neighbours.
std::vector<OkLab> Details(const std::vector<OkLab>& labs, const std::vector<uint8_t>& opaque, int width, int height) {
  // Squared once here, since all the distances compared with it are squared.
  const int64_t far = ColorScience::SquaredFromDeltaE(PaletteBuilder::kDetailDeltaE);
  std::vector<OkLab> details;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      if (!opaque[i]) continue;
      std::array<OkLab, 4> around;
      int count = 0;
      // Neighbours of the same feature (within the distance) are passed over: a
      // detail may be a few cells across.
      auto add = [&](int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) return;
        const size_t j = static_cast<size_t>(ny) * width + nx;
        if (opaque[j] && ColorScience::DistanceSquared(labs[i], labs[j]) > far)
          around[static_cast<size_t>(count++)] = labs[j];
      };
      add(x - 1, y);
      add(x + 1, y);
      add(x, y - 1);
      add(x, y + 1);
      // No neighbour differs enough, so the cell is inside an even area or a larger feature and
      // says nothing new.
      if (count == 0) continue;
      bool stands = true;
      // Pairs with b = a test the neighbour as a single point, which `add` has already found to be
      // too far. A cell with one differing neighbour therefore always stands out, so both sides of
      // a hard edge are listed, and one colour may appear many times in the result. A grey cell
      // between a black and a white neighbour lies on their segment and is left out.
      for (int a = 0; a < count && stands; ++a)
        for (int b = a; b < count && stands; ++b)
          if (SegmentDistance(labs[i], around[static_cast<size_t>(a)], around[static_cast<size_t>(b)]) <= far)
            stands = false;
      if (stands) details.push_back(labs[i]);
    }
  return details;
}

// Each tile's palette number: the nearest colour, or a dither of the nearest ones.
std::vector<int> Match(const std::vector<OkLab>& labs, const std::vector<uint8_t>& opaque, int width, int height,
                       const std::vector<OkLab>& palette, DitherMode dither) {
  // Transparent cells keep −1, and so does every cell when the palette is empty.
  std::vector<int> labels(labs.size(), -1);
  if (palette.empty()) return labels;
  if (dither == DitherMode::Diffusion) {
    // Error passed on to each cell by those handled before it, per OKLab channel.
    std::vector<std::array<int32_t, 3>> error(labs.size(), std::array<int32_t, 3>{});
    const int32_t s = ColorScience::kLabScale;
    // Top row first, each row the other way round from the last.
    for (int row = 0; row < height; ++row) {
      // Row 0 is the bottom of the picture, so the top one is height − 1 and "below" is a smaller
      // y.
      const int y = height - 1 - row;
      const int dir = row % 2 == 0 ? 1 : -1;
      for (int step = 0; step < width; ++step) {
        const int x = dir > 0 ? step : width - 1 - step;
        const size_t i = static_cast<size_t>(y) * width + x;
        if (!opaque[i]) continue;
        // The clamp keeps piled-up error from asking for a colour outside the OKLab range, which
        // no palette colour could ever make good.
        const OkLab want{std::clamp(labs[i].L + error[i][0], 0, s), std::clamp(labs[i].a + error[i][1], -s / 2, s / 2),
                         std::clamp(labs[i].b + error[i][2], -s / 2, s / 2)};
        const int k = TwoNearest(want, palette).first;
        labels[i] = k;
        const OkLab& got = palette[static_cast<size_t>(k)];
        // Measured from the wanted colour, not the cell's own, so error received from earlier
        // cells travels on.
        const std::array<int32_t, 3> e{want.L - got.L, want.a - got.a, want.b - got.b};
        // A share that would land off the grid or on a transparent cell is dropped. Each share is
        // cut towards zero: an error of 20 gives 8, 3, 6 and 1, so 18 of it moves on.
        auto spread = [&](int dx, int dy, int32_t sixteenths) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || nx >= width || ny < 0) return;
          const size_t j = static_cast<size_t>(ny) * width + nx;
          if (!opaque[j]) return;
          for (int c = 0; c < 3; ++c) error[j][c] += e[static_cast<size_t>(c)] * sixteenths / 16;
        };
        // The shares add up to 16 sixteenths and go only to cells still to be visited: the next in
        // this row and three in the row below. They are mirrored by `dir`; with a fixed direction,
        // every other row would push error into finished cells.
        spread(dir, 0, 7);
        spread(-dir, -1, 3);
        spread(0, -1, 5);
        spread(dir, -1, 1);
      }
    }
    return labels;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      if (!opaque[i]) continue;
      const auto [first, second] = TwoNearest(labs[i], palette);
      labels[i] = first;
      // A single-colour palette has no second colour to mix in.
      if (dither != DitherMode::Ordered || second < 0) continue;
      // Where the cell lies between its two nearest colours, against the pattern's
      // threshold (its row counted from the top, like the picture).
      const OkLab& p = palette[static_cast<size_t>(first)];
      const OkLab& q = palette[static_cast<size_t>(second)];
      const int64_t dL = q.L - p.L, da = q.a - p.a, db = q.b - p.b;
      const int64_t along = (labs[i].L - p.L) * dL + (labs[i].a - p.a) * da + (labs[i].b - p.b) * db;
      const int64_t length = dL * dL + da * da + db * db;
      const int threshold = kBayer[static_cast<size_t>((height - 1 - y) % 8)][static_cast<size_t>(x % 8)];
      // Compares along / length with (2 × threshold + 1) / 128 without dividing. A quarter of the
      // way to the second colour gives 32 > 2 × threshold + 1, true for thresholds 0 … 15, so 16
      // of 64 cells take it. The first colour is the nearer, so the share never passes half. A
      // zero length means two equal colours, with nothing to mix.
      if (length > 0 && 128 * along > (2 * threshold + 1) * length) labels[i] = second;
    }
  }
  return labels;
}

}  // namespace

// A null or empty photo leaves `working` null and the grid not found, and MakeSmooth then returns
// an empty puzzle.
PuzzleMaker::Source PuzzleMaker::Source::Of(std::shared_ptr<const Texture> photo) {
  Source s;
  if (photo && !photo->empty()) {
    s.grid = PixelArtGrid::Detect(photo->width(), photo->height(), photo->GetPixels32());
    const int shortSide = std::min(photo->width(), photo->height());
    // The division rounds down, so shrinking never takes the short side below kWorkingSide; a
    // photo already smaller than that keeps factor 1.
    s.working = std::make_shared<const LinearImage>(LinearImage::Of(*photo, std::max(1, shortSide / kWorkingSide)));
  }
  s.photo = std::move(photo);
  return s;
}

// Works from the photo at full size rather than a Source's shrunken image, so every call converts
// the whole photo whatever the crop. Cells under half covered come back as kNoTile.
std::vector<Color32> PuzzleMaker::AverageCells(const Texture& photo, PhotoRect crop, int n) {
  if (photo.empty() || n <= 0) return {};
  crop = Inside(photo, crop);
  std::vector<LinearRgb> linear;
  std::vector<uint8_t> opaque;
  AreaAverage(LinearImage::Of(photo, 1), crop, n, linear, opaque);
  std::vector<Color32> cells(linear.size(), kNoTile);
  for (size_t i = 0; i < cells.size(); ++i)
    if (opaque[i]) cells[i] = ColorScience::ToSrgb(linear[i]);
  return cells;
}

// `grid` must hold exactly n × n colours; otherwise the puzzle comes back empty.
Puzzle PuzzleMaker::MakeClassic(std::vector<Color32> grid, int n) {
  Puzzle p;
  if (n <= 0 || grid.size() != static_cast<size_t>(n) * static_cast<size_t>(n)) return p;
  p.width = p.height = n;
  p.gray.resize(grid.size());
  // Taken before the merge, so `gray` follows the colours as passed in while `color` holds the
  // merged ones. Swapping the two steps would change the grey picture.
  std::transform(grid.begin(), grid.end(), p.gray.begin(), CreateManager::Gray);
  ColorMerger::Merge(grid, n);
  p.color = std::move(grid);
  p.stats = Measure(p.color, n, n);
  return p;
}

// Makes the puzzle from the art's own cells when the crop holds a suitable number of them, and
// from area averages otherwise. In the first case the art decides the size and the `n` asked for
// is ignored, so callers must read the size from the puzzle.
Puzzle PuzzleMaker::MakeSmooth(const Source& source, PhotoRect crop, int n, const PuzzleSettings& settings) {
  Puzzle p;
  if (!source.photo || source.photo->empty() || !source.working || source.working->pixels.empty() || n <= 0) return p;
  const Texture& photo = *source.photo;
  crop = Inside(photo, crop);
  n = std::min(n, kMaxGrid);

  std::vector<LinearRgb> linear;
  std::vector<uint8_t> opaque;
  bool art = false;
  if (source.grid.found()) {
    const PixelArtGrid::Cells cells = source.grid.CellsIn(crop.x, crop.y, crop.x + crop.width, crop.y + crop.height);
    // Puzzles are square, so the shorter side decides; surplus cells at the high end of the longer
    // side are left out.
    const int m = std::min(cells.columns, cells.rows);
    if (m >= kMinArtCells && m <= kMaxGrid) {
      art = true;
      n = m;
      linear.assign(static_cast<size_t>(n) * n, {});
      opaque.assign(static_cast<size_t>(n) * n, 0);
      const int f = source.grid.factor;
      for (int cy = 0; cy < n; ++cy) {
        // Reads one pixel in the middle of the cell, enough because the cell is one flat colour.
        // With factor 4 and phase 3, column −1 spans −1 … 2 and is read at 1, inside the photo.
        const int y = std::clamp(source.grid.phaseY + (cells.row + cy) * f + f / 2, 0, photo.height() - 1);
        for (int cx = 0; cx < n; ++cx) {
          const int x = std::clamp(source.grid.phaseX + (cells.column + cx) * f + f / 2, 0, photo.width() - 1);
          const Color32 c = photo.GetPixels32()[static_cast<size_t>(y) * photo.width() + x];
          const size_t i = static_cast<size_t>(cy) * n + cx;
          opaque[i] = c.a >= 128;
          linear[i] = ColorScience::ToLinear(c);
        }
      }
    }
  }
  if (!art) {
    // The crop in the working image's pixels, at least one of them.
    const LinearImage& image = *source.working;
    const int f = image.factor;
    // The limit matters for a crop in the strip lost to rounding: at factor 2 a photo 1001 wide
    // has 500 working columns, and x = 1000 would give column 500, one too many.
    PhotoRect scaled{std::min(crop.x / f, image.width - 1), std::min(crop.y / f, image.height - 1), 0, 0};
    // The end is scaled, not the width, so the crop keeps its place: x = 3, width 8 at factor 2
    // runs from 1 to 5. For x = 2, width 1, both ends fall on 1, and the clamp makes it one pixel.
    scaled.width = std::clamp((crop.x + crop.width) / f - scaled.x, 1, image.width - scaled.x);
    scaled.height = std::clamp((crop.y + crop.height) / f - scaled.y, 1, image.height - scaled.y);
    AreaAverage(image, scaled, n, linear, opaque);
  }

  const size_t cells = static_cast<size_t>(n) * n;
  // `labs` keeps one entry per cell, since Details and Match need positions and neighbours. The
  // two tile lists hold opaque cells only, in step with each other, so transparent cells do not
  // pull on the palette.
  std::vector<OkLab> labs(cells);
  std::vector<LinearRgb> tileLinear;
  std::vector<OkLab> tileLabs;
  tileLinear.reserve(cells);
  tileLabs.reserve(cells);
  for (size_t i = 0; i < cells; ++i) {
    if (!opaque[i]) continue;
    labs[i] = ColorScience::ToOkLab(linear[i]);
    tileLinear.push_back(linear[i]);
    tileLabs.push_back(labs[i]);
  }
  const std::vector<OkLab> details = Details(labs, opaque, n, n);
  const PaletteBuilder::Result palette = PaletteBuilder::Build(tileLinear, tileLabs, settings.colours, details);

  std::vector<int> labels = Match(labs, opaque, n, n, palette.labs, settings.dither);
  // Left out for dithering, whose pattern consists of scattered single tiles, and for pixel art,
  // whose cells are kept as drawn. The labels must remain valid palette numbers, as the loop below
  // indexes with them.
  if (!art && settings.dither == DitherMode::None) RegionCleaner::Clean(labels, n, n, palette.labs);

  p.width = p.height = n;
  p.color.assign(cells, kNoTile);
  p.gray.assign(cells, kNoTile);
  for (size_t i = 0; i < cells; ++i) {
    if (labels[i] < 0) continue;
    p.color[i] = palette.colours[static_cast<size_t>(labels[i])];
    p.gray[i] = CreateManager::Gray(p.color[i]);
  }
  p.stats = Measure(p.color, n, n);
  p.stats.recommendedColours = palette.recommended;
  p.stats.pixelArt = art;
  // Only colours that some tile ended up with count: matching and cleaning may leave a palette
  // colour unused.
  std::vector<uint8_t> used(palette.colours.size(), 0);
  for (int l : labels)
    if (l >= 0) used[static_cast<size_t>(l)] = 1;
  const int64_t alike = ColorScience::SquaredFromDeltaE(kLookAlikeDeltaE);
  // Each pair is counted once, so three used colours all alike add 3.
  for (size_t a = 0; a < used.size(); ++a)
    for (size_t b = a + 1; b < used.size(); ++b)
      if (used[a] && used[b] && ColorScience::DistanceSquared(palette.labs[a], palette.labs[b]) < alike)
        ++p.stats.lookAlikePairs;
  return p;
}

// A tile is isolated when none of its four side neighbours has exactly its colour; diagonals do
// not help, and the grid's border counts as different. Sizes that do not fit the data give empty
// statistics.
PuzzleStats PuzzleMaker::Measure(const std::vector<Color32>& color, int width, int height) {
  PuzzleStats s;
  if (width <= 0 || height <= 0 || color.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return s;
  std::unordered_set<uint32_t> colours;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Color32 c = color[static_cast<size_t>(y) * width + x];
      if (!IsTile(c)) continue;
      ++s.tiles;
      colours.insert(c.Packed());
      auto same = [&](int nx, int ny) {
        return nx >= 0 && nx < width && ny >= 0 && ny < height && color[static_cast<size_t>(ny) * width + nx] == c;
      };
      if (!same(x - 1, y) && !same(x + 1, y) && !same(x, y - 1) && !same(x, y + 1)) ++s.isolatedTiles;
    }
  }
  s.colours = static_cast<int>(colours.size());
  s.paintSeconds = PaintSeconds(s.tiles, s.isolatedTiles, s.colours);
  return s;
}

// Isolated tiles are part of `tiles` too, so their rate is an extra on top of the ordinary one.
// The sum is made in 64 bits, rounded down to whole seconds and capped to fit an int.
int PuzzleMaker::PaintSeconds(int tiles, int isolatedTiles, int colours) {
  const int64_t tenths = int64_t{tiles} * kTenthsPerTile + int64_t{isolatedTiles} * kTenthsPerIsolated +
                         int64_t{colours} * kTenthsPerColour;
  return static_cast<int>(std::min<int64_t>(tenths / 10, INT32_MAX));
}

// Rounds to the nearest minute before splitting off hours, so 3570 seconds reads "about 1 h" and
// never "60 min". 89 seconds gives 1 min, 90 gives 2, and 5430 gives "about 1 h 31 min".
std::string PuzzleMaker::DescribeTime(int seconds) {
  if (seconds < 60) return "under a minute";
  const int minutes = (seconds + 30) / 60;
  if (minutes < 60) return "about " + std::to_string(minutes) + " min";
  const int hours = minutes / 60, rest = minutes % 60;
  std::string text = "about ";
  text += std::to_string(hours);
  text += " h";
  if (rest) {
    text += ' ';
    text += std::to_string(rest);
    text += " min";
  }
  return text;
}

const char* PuzzleMaker::StyleName(CreateStyle style) { return style == CreateStyle::Smooth ? "smooth" : "classic"; }

const char* PuzzleMaker::DitherName(DitherMode mode) {
  return mode == DitherMode::Ordered ? "ordered" : mode == DitherMode::Diffusion ? "diffusion" : "none";
}

// Compares with StyleName's own output, so writing and parsing cannot drift apart. The match is
// exact, case included, and `style` is left untouched on failure.
bool PuzzleMaker::ParseStyle(const std::string& text, CreateStyle& style) {
  for (CreateStyle s : {CreateStyle::Classic, CreateStyle::Smooth})
    if (text == StyleName(s)) {
      style = s;
      return true;
    }
  return false;
}

// Works as ParseStyle does. A new mode needs both a name in DitherName, which calls anything it
// does not know "none", and a place in this list.
bool PuzzleMaker::ParseDither(const std::string& text, DitherMode& mode) {
  for (DitherMode m : {DitherMode::None, DitherMode::Ordered, DitherMode::Diffusion})
    if (text == DitherName(m)) {
      mode = m;
      return true;
    }
  return false;
}

}  // namespace tesserae
