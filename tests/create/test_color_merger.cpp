#include "create/color_merger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tesserae {
namespace {

constexpr Color32 kWhite{255, 255, 255, 255};
constexpr Color32 kTransparent{0, 0, 0, 0};

Color32 Grey(uint8_t v, uint8_t a = 255) { return {v, v, v, a}; }

struct Example {
  const char* name;
  int width;
  std::vector<Color32> in;
  std::vector<Color32> out;
};

// The fast pass and the plain one both give the expected pixels.
void ExpectMerged(const Example& e) {
  SCOPED_TRACE(e.name);
  std::vector<Color32> fast = e.in, plain = e.in;
  ColorMerger::Merge(fast, e.width);
  ColorMerger::MergePlain(plain, e.width);
  EXPECT_EQ(fast, e.out);
  EXPECT_EQ(plain, e.out);
}

TEST(ColorMergerTest, TheWorkedExamplesMergeAsDescribed) {
  const Color32 far{10, 240, 10, 255};  // more than 60 from every grey used here
  const Example examples[] = {
      // 90 apart, and pixel 1 is too early to search back; pixel 2 is exactly 60 away.
      {"sixty merges", 4, {Grey(100), Grey(130), Grey(110), far}, {Grey(100), Grey(130), Grey(130), far}},
      // 180 from its neighbour; the search back finds pixel 0, 30 away.
      {"search back", 4, {Grey(100), Grey(170), Grey(110), far}, {Grey(100), Grey(170), Grey(100), far}},
      // 61 from its only neighbour is too far: it searches back and finds pixel 0.
      {"sixty-one searches back",
       3,
       {{100, 100, 100, 255}, {171, 100, 100, 255}, {110, 100, 100, 255}},
       {{100, 100, 100, 255}, {171, 100, 100, 255}, {100, 100, 100, 255}}},
      // Row 1 starts with pixel 3, whose previous pixel ends row 0.
      {"the previous pixel wraps rows",
       3,
       {{0, 0, 200, 255}, {200, 0, 0, 255}, {0, 200, 0, 255}, {10, 200, 0, 255}},
       {{0, 0, 200, 255}, {200, 0, 0, 255}, {0, 200, 0, 255}, {0, 200, 0, 255}}},
      // Pixel 5's left (white, a skipped pixel) and lower (pixel 1) neighbours are both
      // 20 away: the left one wins, and a near-white pixel becomes white.
      {"a tie goes to the left neighbour",
       4,
       {kTransparent, {245, 250, 230, 255}, kWhite, kWhite, kWhite, {245, 250, 250, 255}},
       {kTransparent, {245, 250, 230, 255}, kWhite, kWhite, kWhite, kWhite}},
      // The lower neighbour nearer than the left one wins.
      {"the nearer neighbour wins",
       4,
       {kTransparent, {245, 250, 240, 255}, kWhite, kWhite, kWhite, {245, 250, 250, 255}},
       {kTransparent, {245, 250, 240, 255}, kWhite, kWhite, kWhite, {245, 250, 240, 255}}},
      // White and transparent black never change, but a neighbour copies them, alpha too.
      {"white and transparent stay and can be copied",
       6,
       {kWhite, {250, 250, 250, 255}, kTransparent, {3, 3, 3, 255}, kWhite, kTransparent},
       {kWhite, kWhite, kTransparent, kTransparent, kWhite, kTransparent}},
      // A half-transparent pixel takes the whole opaque colour.
      {"alpha comes with the colour", 4, {Grey(100), {110, 100, 100, 128}, far, far}, {Grey(100), Grey(100), far, far}},
      // A lone pixel, and a single column where i − 1 and i − w are the same pixel.
      {"one pixel", 1, {Grey(7)}, {Grey(7)}},
      {"one column", 1, {Grey(0), Grey(200), Grey(15)}, {Grey(0), Grey(200), Grey(0)}},
  };
  for (const Example& e : examples) ExpectMerged(e);
}

TEST(ColorMergerTest, TheSearchBackTakesTheNearestEarlierMatch) {
  // Pixel 4 is 61 from its left neighbour and far from the one below it; pixels 0 and 2
  // are both within 60 of it (35 away) but 70 from each other, so both survive.
  // The nearer in array order, pixel 2, is the one taken.
  const Color32 c1{93, 128, 128, 255}, c2{163, 128, 128, 255};
  const Color32 z{128, 189, 128, 255};  // 61 from q
  const Color32 y{10, 250, 10, 255};    // far from everything
  const Color32 q{128, 128, 128, 255};
  ExpectMerged({"nearest earlier wins", 3, {c1, y, c2, z, q, y}, {c1, y, c2, z, c2, y}});
}

// ------------------------------------------------------------------ fast = plain

std::vector<Color32> RandomPixels(std::mt19937& rng, size_t n, int mode) {
  std::vector<Color32> out(n);
  std::uniform_int_distribution<int> byte(0, 255), pick(0, 99), small(0, 5);
  std::vector<Color32> palette;
  for (int i = 0; i < 12; ++i)
    palette.push_back({static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)),
                       static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng))});
  for (Color32& c : out) {
    const int p = pick(rng);
    if (mode == 0) {  // any colour at all
      c = {static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)),
           static_cast<uint8_t>(byte(rng))};
    } else if (mode == 1) {  // a few colours, jittered: many near matches, many ties
      Color32 b = palette[static_cast<size_t>(p % palette.size())];
      auto jitter = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(v + small(rng) * 6 - 15, 0, 255)); };
      c = {jitter(b.r), jitter(b.g), jitter(b.b), b.a};
    } else {  // mostly background: white and transparent with colours between
      c = p < 40   ? kWhite
          : p < 80 ? kTransparent
                   : Color32{static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)),
                             static_cast<uint8_t>(byte(rng)), 255};
    }
  }
  return out;
}

TEST(ColorMergerTest, TheIndexedPassEqualsThePlainPassOnRandomPictures) {
  std::mt19937 rng(20240611);
  const int widths[] = {1, 2, 3, 7, 20, 40, 67, 100};
  for (int mode = 0; mode < 3; ++mode)
    for (int width : widths)
      for (int round = 0; round < 4; ++round) {
        const int height = width == 1 ? 300 : std::max(1, 2000 / width);
        std::vector<Color32> fast = RandomPixels(rng, static_cast<size_t>(width) * height, mode);
        std::vector<Color32> plain = fast;
        ColorMerger::Merge(fast, width);
        ColorMerger::MergePlain(plain, width);
        ASSERT_EQ(fast, plain) << "mode " << mode << ", width " << width << ", round " << round;
      }
}

// Every pixel far from both neighbours and from every earlier pixel but the ones a
// lattice of colours puts at the start: each search has to reach far back, and the
// colours sit on the edges of the index's cells.
std::vector<Color32> LatticePicture(int width, int height, int step, int offset) {
  std::vector<Color32> lattice;
  for (int r = 0; r < 256; r += step)
    for (int g = 0; g < 256; g += step)
      for (int b = 0; b < 256; b += step)
        if (((r + g + b) / step) % 2 == 0)
          lattice.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255});
  std::vector<Color32> out(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < out.size(); ++i) {
    Color32 c = lattice[(i * 7) % lattice.size()];
    if (i >= lattice.size()) c.r = static_cast<uint8_t>(std::min(255, c.r + offset));
    out[i] = c;
  }
  return out;
}

TEST(ColorMergerTest, TheIndexedPassEqualsThePlainPassOnAdversarialPictures) {
  struct Case {
    int width, height, step, offset;
  };
  // Steps of 31 keep lattice colours 62 apart; 30 and 20 put some within reach of each
  // other; offsets move later pixels to the edge of the distance and across cells.
  for (const Case c : {Case{40, 40, 31, 0}, Case{40, 40, 31, 1}, Case{33, 50, 30, 30}, Case{50, 30, 20, 60},
                       Case{64, 64, 32, 31}, Case{1, 500, 31, 61}}) {
    std::vector<Color32> fast = LatticePicture(c.width, c.height, c.step, c.offset);
    std::vector<Color32> plain = fast;
    ColorMerger::Merge(fast, c.width);
    ColorMerger::MergePlain(plain, c.width);
    ASSERT_EQ(fast, plain) << c.width << " x " << c.height << ", step " << c.step << ", offset " << c.offset;
  }
}

TEST(ColorMergerTest, DegenerateInputIsLeftAlone) {
  std::vector<Color32> none;
  ColorMerger::Merge(none, 4);
  EXPECT_TRUE(none.empty());
  std::vector<Color32> pixels{Grey(10), Grey(20)};
  ColorMerger::Merge(pixels, 0);
  EXPECT_EQ(pixels, (std::vector<Color32>{Grey(10), Grey(20)}));
}

}  // namespace
}  // namespace tesserae
