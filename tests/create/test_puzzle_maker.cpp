/*
 * Feeds small generated photos to PuzzleMaker and checks the grids, colours and counts that come
 * out against what is known from how each photo was painted. The smooth cases go through one
 * helper that crops to the whole photo, and their results are judged either cell by cell or as a
 * set of distinct colours compared by Delta E, since averaged noise need not give back the exact
 * bytes. The classic path is held against a direct run of ColorMerger. Colour conversion and the
 * board statistics have tests of their own. Grids are stored row by row, so cell (x, y) is at y *
 * width + x.
 */
#include "create/puzzle_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "create/color_merger.h"
#include "create/color_science.h"
#include "create/create_manager.h"
#include "create/palette_builder.h"
#include "engine/texture.h"

namespace tesserae {
namespace {

// Exact value of a cell that is no tile. Comparisons cover the colour channels as well as alpha,
// so a clear cell must not keep the colour of the pixels beneath it.
constexpr Color32 kClear{0, 0, 0, 0};

// Without the clamp the cast would wrap: a jittered 260 would become 4, a near-black pixel in a
// bright stripe.
uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A photo of vertical stripes of `colours`, each channel jittered by up to ±noise.
std::shared_ptr<Texture> StripesPhoto(const std::vector<Color32>& colours, int side, int noise, uint32_t seed = 7) {
  // The fixed seed repeats the same noise on each run. The braces below evaluate left to right, so
  // red, green and blue draw from the generator in a defined order.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  std::vector<Color32> pixels(static_cast<size_t>(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Integer division maps x to a stripe and stays in range: with 5 colours and side 240, x =
      // 47 gives 0, x = 48 gives 1 and x = 239 gives 4.
      const Color32 c = colours[static_cast<size_t>(x) * colours.size() / static_cast<size_t>(side)];
      pixels[static_cast<size_t>(y) * side + x] = {Clamp8(c.r + jitter(rng)), Clamp8(c.g + jitter(rng)),
                                                   Clamp8(c.b + jitter(rng)), 255};
    }
  return Texture::FromPixels(side, side, std::move(pixels));
}

// Takes the whole photo as the crop. The grid size n is a request: for pixel art the maker uses
// the art's own size, so callers check the width of the result.
Puzzle Smooth(const std::shared_ptr<Texture>& photo, int n, int colours, DitherMode dither = DitherMode::None) {
  PuzzleSettings s{CreateStyle::Smooth, colours, dither};
  return PuzzleMaker::MakeSmooth(PuzzleMaker::Source::Of(photo), {0, 0, photo->width(), photo->height()}, n, s);
}

// Packs red, green and blue into one integer so a set can order them. Fully transparent cells are
// left out, and alpha is dropped for the rest.
std::set<uint32_t> Distinct(const std::vector<Color32>& pixels) {
  std::set<uint32_t> out;
  for (Color32 c : pixels)
    if (c.a) out.insert(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
  return out;
}

// An empty list gives 1e9, so a check against an upper limit fails instead of passing for want of
// colours.
double NearestDeltaE(Color32 c, const std::vector<Color32>& among) {
  double best = 1e9;
  for (Color32 o : among) best = std::min(best, ColorScience::DeltaE76(c, o));
  return best;
}

TEST(ColorScienceTest, BytesSurviveTheTripThroughLinearLightAndWhiteIsNeutral) {
  // Tries all 256 byte values, since a rounding slip could hit just a few of them.
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(ColorScience::ToSrgb(ColorScience::ToLinear(static_cast<uint8_t>(i))), i) << i;
  const OkLab white = ColorScience::ToOkLab(Color32{255, 255, 255, 255});
  EXPECT_NEAR(white.L, ColorScience::kLabScale, 8);
  EXPECT_NEAR(white.a, 0, 8);
  EXPECT_NEAR(white.b, 0, 8);
  EXPECT_EQ(ColorScience::ToOkLab(Color32{0, 0, 0, 255}), (OkLab{0, 0, 0}));
  // The published OKLab of pure red: (0.62796, 0.22486, 0.12585).
  const OkLab red = ColorScience::ToOkLab(Color32{255, 0, 0, 255});
  EXPECT_NEAR(red.L, 0.62796 * ColorScience::kLabScale, 8);
  EXPECT_NEAR(red.a, 0.22486 * ColorScience::kLabScale, 8);
  EXPECT_NEAR(red.b, 0.12585 * ColorScience::kLabScale, 8);
}

TEST(PuzzleMakerTest, FlatColoursUnderNoiseComeBackWithinDeltaETwo) {
  const std::vector<Color32> all{{200, 40, 40, 255},  {40, 150, 60, 255},   {40, 70, 200, 255}, {230, 210, 60, 255},
                                 {120, 60, 160, 255}, {240, 150, 180, 255}, {30, 30, 30, 255},  {110, 200, 220, 255}};
  for (int k : {3, 5, 8}) {
    SCOPED_TRACE(k);
    const std::vector<Color32> colours(all.begin(), all.begin() + k);
    // Each cell averages 240 / 48 = 5 by 5 pixels, which shrinks the noise of up to 12 per channel
    // enough for the limit of 2 below.
    const Puzzle p = Smooth(StripesPhoto(colours, 240, 12), 48, k);
    ASSERT_EQ(p.width, 48);
    EXPECT_EQ(p.stats.colours, k);
    std::vector<Color32> got;
    for (uint32_t v : Distinct(p.color)) got.push_back({uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255});
    // Both directions are needed: this loop finds a stripe whose colour was lost, the next one a
    // result colour that belongs to no stripe.
    for (Color32 c : colours) EXPECT_LT(NearestDeltaE(c, got), 2.0);
    for (Color32 c : got) EXPECT_LT(NearestDeltaE(c, colours), 2.0);
    // Five stripes cut cells in two, and their blends may earn a colour or two more.
    EXPECT_GE(p.stats.recommendedColours, k);
    // Stripes of 3 and 8 colours are 16 and 6 whole cells wide and must give exactly k. With 5
    // they are 9.6 cells wide, so up to 8 is accepted.
    EXPECT_LE(p.stats.recommendedColours, 240 % k == 0 && 48 % k == 0 ? k : k + 3);
  }
}

TEST(PuzzleMakerTest, NearEqualColoursMergeAtALowCountAndStayApartAtAHighOne) {
  // The last two differ by about ΔE 5: one colour at K = 3, two at K = 4.
  const std::vector<Color32> colours{{200, 40, 40, 255}, {40, 70, 200, 255}, {90, 170, 90, 255}, {104, 182, 96, 255}};
  const auto photo = StripesPhoto(colours, 200, 3);
  const Puzzle low = Smooth(photo, 40, 3), high = Smooth(photo, 40, 4);
  EXPECT_EQ(low.stats.colours, 3);
  EXPECT_EQ(high.stats.colours, 4);
  // At K = 3 the two green stripes are one number.
  EXPECT_EQ(low.color[static_cast<size_t>(20) * 40 + 25], low.color[static_cast<size_t>(20) * 40 + 35]);
  EXPECT_NE(high.color[static_cast<size_t>(20) * 40 + 25], high.color[static_cast<size_t>(20) * 40 + 35]);
}

TEST(PuzzleMakerTest, CleanUpKeepsAStrikingSpeckAndMergesAFaintOne) {
  struct Case {
    const char* name;
    Color32 speck;
    bool survives;
  };
  const Color32 field{220, 200, 170, 255};
  const Case cases[] = {
      {"a dark eye on skin", {40, 30, 30, 255}, true},
      {"a bright red glint", {230, 20, 30, 255}, true},
      {"a slightly darker tile", {200, 182, 152, 255}, false},
      {"a slightly greener tile", {205, 205, 165, 255}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The photo has as many pixels as the grid has cells, so no averaging thins the speck before
    // the clean-up sees it.
    std::vector<Color32> pixels(20 * 20, field);
    pixels[static_cast<size_t>(9) * 20 + 11] = c.speck;
    // Two cells of the speck colour side by side are still a speck.
    pixels[static_cast<size_t>(3) * 20 + 4] = pixels[static_cast<size_t>(3) * 20 + 5] = c.speck;
    const Puzzle p = Smooth(Texture::FromPixels(20, 20, pixels), 20, 8);
    EXPECT_EQ(p.color[static_cast<size_t>(9) * 20 + 11] == c.speck, c.survives);
    EXPECT_EQ(p.color[static_cast<size_t>(3) * 20 + 5] == c.speck, c.survives);
    // The limit of 8 colours is never what removes the faint speck, as only two are present. Only
    // the clean-up can bring the count down to 1.
    EXPECT_EQ(p.stats.colours, c.survives ? 2 : 1);
  }
}

TEST(PuzzleMakerTest, ASmallDistinctDetailEarnsAColourTheWideAreasWouldTakeOtherwise) {
  // Skin-like shading over the whole photo, and a green iris of 2 × 2 cells in it.
  const Color32 iris{40, 150, 60, 255};
  // The gradients stay within a byte over the whole photo, for example red from 240 down to 63 and
  // green from 200 down to 23, so the casts do not wrap.
  std::vector<Color32> pixels(60 * 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      pixels[static_cast<size_t>(y) * 60 + x] = {uint8_t(240 - 3 * x), uint8_t(200 - 2 * x - y),
                                                 uint8_t(100 - x + 2 * y), 255};
  for (int y = 30; y < 34; ++y)
    for (int x = 20; x < 24; ++x) pixels[static_cast<size_t>(y) * 60 + x] = iris;
  const Puzzle p = Smooth(Texture::FromPixels(60, 60, pixels), 30, 8);
  EXPECT_LE(p.stats.colours, 8);
  // Two pixels make a cell, so the iris at pixels (20, 30) to (23, 33) covers cells (10, 15) to
  // (11, 16), just 4 of 900.
  EXPECT_LT(ColorScience::DeltaE76(p.color[static_cast<size_t>(15) * 30 + 10], iris), 5.0);
}

TEST(PuzzleMakerTest, PixelArtScaledUpByAWholeFactorIsRecoveredExactly) {
  std::mt19937 rng(3);
  const std::vector<Color32> inks{{20, 20, 40, 255},  {240, 200, 60, 255},  {200, 60, 50, 255},
                                  {60, 160, 90, 255}, {255, 255, 255, 255}, kClear};
  std::vector<Color32> art(16 * 16);
  // Clear is one of the inks, so transparent art cells have to come back in place too.
  for (Color32& c : art) c = inks[rng() % inks.size()];
  struct Case {
    const char* name;
    int factor, margin;  // margin: photo pixels of a neighbouring cell cut off at each edge
    int grid;            // what the slider asks for, which the art overrides
  };
  for (const Case& c :
       {Case{"4x", 4, 0, 40}, Case{"3x, a finer slider", 3, 0, 100}, Case{"4x, cut mid-cell", 4, 2, 20}}) {
    SCOPED_TRACE(c.name);
    const int side = 16 * c.factor + 2 * c.margin;
    std::vector<Color32> pixels(static_cast<size_t>(side) * side, inks[0]);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const int ax = (x - c.margin) / c.factor, ay = (y - c.margin) / c.factor;
        // The tests on x and y cannot be left to ax and ay: division truncates towards zero, so
        // with margin 2 and factor 4, x = 0 gives ax = 0 and would pass for an art column.
        if (x >= c.margin && y >= c.margin && ax < 16 && ay < 16)
          pixels[static_cast<size_t>(y) * side + x] = art[static_cast<size_t>(ay) * 16 + ax];
      }
    const Puzzle p = Smooth(Texture::FromPixels(side, side, pixels), c.grid, 8);
    EXPECT_TRUE(p.stats.pixelArt);
    // The cut case is 68 pixels wide, and its 2-pixel borders must not count as cells. The width
    // is asserted first because the slider asked for 40, 100 or 20.
    ASSERT_EQ(p.width, 16);
    EXPECT_EQ(p.color, art);
  }
}

TEST(PuzzleMakerTest, DitheringIsOffByDefaultAndMixesColoursOnRequest) {
  // A grey ramp at two colours: solid halves plain, a mix in the middle dithered.
  std::vector<Color32> ramp(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ramp[static_cast<size_t>(y) * 64 + x] = {uint8_t(x * 4), uint8_t(x * 4), uint8_t(x * 4), 255};
  const auto photo = Texture::FromPixels(64, 64, ramp);
  EXPECT_EQ(PuzzleSettings{}.dither, DitherMode::None);
  const Puzzle plain = Smooth(photo, 32, 2);
  EXPECT_EQ(plain.stats.colours, 2);
  EXPECT_EQ(plain.stats.isolatedTiles, 0);
  for (DitherMode mode : {DitherMode::Ordered, DitherMode::Diffusion}) {
    SCOPED_TRACE(PuzzleMaker::DitherName(mode));
    const Puzzle dithered = Smooth(photo, 32, 2, mode);
    EXPECT_EQ(dithered.stats.colours, 2);
    EXPECT_GT(dithered.stats.isolatedTiles, 32);
    // Each column's share of the lighter colour follows the ramp.
    auto light = [&](int x) {
      int count = 0;
      for (int y = 0; y < 32; ++y) count += dithered.color[static_cast<size_t>(y) * 32 + x].r > 128;
      return count;
    };
    // Two strict rises need a real mix in the middle. Solid halves would make column 16 equal to
    // one of the outer columns and fail one of the checks.
    EXPECT_LT(light(4), light(16));
    EXPECT_LT(light(16), light(28));
  }
}

TEST(PuzzleMakerTest, TransparentCellsAreNoTilesAndTheGreyIsOfTheFinalColours) {
  std::vector<Color32> pixels(40 * 40, Color32{200, 80, 80, 255});
  // The left half hides a green under alpha 0 in cells 0 to 4 and alpha 40 in cells 5 to 9 of each
  // row. Neither becomes a tile, which leaves 10 × 20 = 200.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 20; ++x)
      pixels[static_cast<size_t>(y) * 40 + x] = {10, 200, 10, x < 10 ? uint8_t(0) : uint8_t(40)};
  const Puzzle p = Smooth(Texture::FromPixels(40, 40, pixels), 20, 4);
  EXPECT_EQ(p.color[0], kClear);
  EXPECT_EQ(p.color[7], kClear);  // mostly transparent
  EXPECT_EQ(p.stats.tiles, 200);
  for (size_t i = 0; i < p.color.size(); ++i) ASSERT_EQ(p.gray[i], CreateManager::Gray(p.color[i]));
}

TEST(PuzzleMakerTest, ClassicIsThePlainGreedyMergeWithTheGreyOfTheUnmergedGrid) {
  std::mt19937 rng(11);
  std::vector<Color32> grid(30 * 30);
  for (Color32& c : grid) c = {uint8_t(rng()), uint8_t(rng() % 64), uint8_t(rng() % 32), 255};
  std::vector<Color32> merged = grid;
  ColorMerger::MergePlain(merged, 30);
  const Puzzle p = PuzzleMaker::MakeClassic(grid, 30);
  EXPECT_EQ(p.color, merged);
  // Here the grey comes from the grid before merging, unlike the smooth path, where it follows the
  // final colours.
  for (size_t i = 0; i < grid.size(); ++i) ASSERT_EQ(p.gray[i], CreateManager::Gray(grid[i]));
  EXPECT_EQ(p.stats.recommendedColours, 0);
}

TEST(PuzzleMakerTest, MeasureCountsWhatTheBoardWillAskOfThePlayer) {
  const Color32 a{200, 0, 0, 255}, b{0, 0, 200, 255}, w{255, 255, 255, 255};
  // Bottom row first: an isolated b, a pair of a, white and clear cells that are no tiles.
  const std::vector<Color32> cells{a, b, a, a, a, a, w, kClear, b};
  // Five a and two b make the 7 tiles; white and clear add neither tiles nor colours.
  const PuzzleStats s = PuzzleMaker::Measure(cells, 3, 3);
  EXPECT_EQ(s.tiles, 7);
  EXPECT_EQ(s.colours, 2);
  EXPECT_EQ(s.isolatedTiles, 2);  // the b at (1, 0) and the b at (2, 2)
  EXPECT_EQ(s.paintSeconds, PuzzleMaker::PaintSeconds(7, 2, 2));
  EXPECT_EQ(PuzzleMaker::DescribeTime(59), "under a minute");
  // 730 seconds are 12 minutes and 10 seconds, and the odd seconds are dropped from the text.
  EXPECT_EQ(PuzzleMaker::DescribeTime(12 * 60 + 10), "about 12 min");
  EXPECT_EQ(PuzzleMaker::DescribeTime(80 * 60), "about 1 h 20 min");
}

}  // namespace
}  // namespace tesserae
