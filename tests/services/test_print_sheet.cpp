// The printable sheet: a PDF of pages of legible tiles, one number a paintable tile,
// every colour keyed on each page, and a page map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>

#include "engine/picture_scan.h"
#include "services/clean_picture.h"
#include "services/print_sheet.h"
#include "services/tile_patterns.h"
#include "tests/board/board_fixture.h"
#include "tests/support/pdf_reader.h"

namespace tesserae::testing {
namespace {

// Every pixel paintable, in `colours` colours laid in diagonal stripes.
std::shared_ptr<Texture> Stripes(int size, int colours) {
  // Keep `colours` at 50 or fewer: at index 49 red is 255 and green 4, and one further both would
  // leave the pattern, red by wrapping past a byte. A size of at least `colours` puts every colour
  // in the first row.
  auto t = Texture::Create(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int i = (x + 3 * y) % colours;
      t->SetPixel32(x, y, {static_cast<uint8_t>(10 + i * 5), static_cast<uint8_t>(200 - i * 4), 90, 255});
    }
  return t;
}

// How often each number is shown on a page.
std::map<int, int> NumbersShown(const PdfFile& pdf, size_t page) {
  std::map<int, int> shown;
  // Only texts made wholly of digits count, so "Page 1 of 1" is passed over. Grid and key are
  // counted together, and a title of digits alone would be counted too.
  for (const std::string& t : pdf.Texts(page))
    if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos) ++shown[std::stoi(t)];
  return shown;
}

TEST(PrintSheetTest, OnePageHoldsEveryPaintableTilesNumberAndEachColourOnceInTheKey) {
  auto color = MakePicture({
      "ab.c",
      "bWaa",
      "ccdd",
      "aaab",
  });
  PictureScan scan(*color);
  PdfFile pdf = ReadPdf(PrintSheet::Make(*color, "four", PrintSheet::Paper::A4));
  ASSERT_EQ(pdf.error, "");
  ASSERT_EQ(pdf.declaredPages, 1);
  // A tile's number once in the grid for each of its tiles, and once more in the key.
  std::map<int, int> expected;
  for (int n : scan.numbers) ++expected[n];
  // Numbers start at 1, so colour k - 1 of the scan is keyed as k.
  for (size_t k = 1; k <= scan.colors.size(); ++k) ++expected[static_cast<int>(k)];
  EXPECT_EQ(NumbersShown(pdf, 0), expected);
  const std::vector<std::string> texts = pdf.Texts(0);
  EXPECT_EQ(texts.at(0), "four");
  EXPECT_EQ(texts.at(1), "Page 1 of 1");
  // A swatch a colour, filled with it: "r g b rg" then its rectangle.
  for (Color32 c : scan.colors) {
    char fill[64];
    // Dividing by 2.55 gives a percentage, rounded and scaled back to two decimals, and %g drops
    // trailing zeros: 128 becomes 50.2, then 50, then 0.5.
    std::snprintf(fill, sizeof fill, "%g %g %g rg", std::round(c.r / 2.55) / 100, std::round(c.g / 2.55) / 100,
                  std::round(c.b / 2.55) / 100);
    EXPECT_NE(pdf.pages[0].find(fill), std::string::npos) << fill;
  }
}

TEST(PrintSheetTest, TilesOfAtLeastFourMillimetresOverAsManyPagesAsNeeded) {
  // `pages` of 0 means the count isn't checked, and `tooMany` expects the fallback sheet in place
  // of the grid.
  struct Case {
    int size, colours;
    PrintSheet::Paper paper;
    int pages;
    bool tooMany;
  };
  using P = PrintSheet::Paper;
  // At 4 mm a page is 47 tiles wide, so 128 tiles need 3 pages across and 300 need 7. The 42 pages
  // of the last but one case are 7 × 6.
  const Case cases[] = {
      {16, 4, P::A4, 1, false},    // one page, tiles as large as allowed
      {47, 40, P::A4, 1, false},   // 47 tiles of 4 mm fill A4's 190 mm
      {48, 40, P::A4, 2, false},   // one more: two pages across
      {128, 40, P::A4, 9, false},  // 3 × 3
      {128, 40, P::Letter, 9, false},
      {100, 600, P::A4, 0, false},  // a key too long for every page gets pages of its own
      {300, 40, P::A4, 1, true},    // 42 pages: the key and a small picture instead
      {4096, 40, P::A4, 1, true},
  };
  for (const Case& c : cases) {
    PrintSheet::Plan p = PrintSheet::PlanFor(c.size, c.colours, c.paper);
    SCOPED_TRACE(std::to_string(c.size) + " tiles, " + std::to_string(c.colours) + " colours");
    EXPECT_GE(p.tileMm, PrintSheet::kMinTileMm);
    EXPECT_LE(p.tileMm, PrintSheet::kMaxTileMm);
    EXPECT_EQ(p.tooManyPages, c.tooMany);
    if (c.pages > 0) {
      EXPECT_EQ(p.Pages(), c.pages);
    }
    // The limit of 100 just picks out the case with 600 colours.
    if (c.colours > 100) {
      EXPECT_GT(p.keyPages, 0);
    }
    // This holds for the refused sizes as well: pagesAcross and pagesDown still describe the whole
    // grid there, although Pages() gives 1.
    EXPECT_GE(p.columns * p.pagesAcross, c.size);
    EXPECT_GE(p.rows * p.pagesDown, c.size);
    const Vec2 paper = PrintSheet::PaperSize(c.paper);
    // The margin is taken off both sides, and the tiles of one page have to fit in what is left.
    EXPECT_LE(p.columns * p.tileMm, paper.x - 2 * PrintSheet::kMarginMm);
    EXPECT_LE(p.rows * p.tileMm, paper.y - 2 * PrintSheet::kMarginMm);
  }
  EXPECT_EQ(PrintSheet::PlanFor(16, 4, P::A4).tileMm, PrintSheet::kMaxTileMm);
}

TEST(PrintSheetTest, ABigPictureIsCutOverPagesEachWithItsMapAndKey) {
  auto color = Stripes(90, 40);  // 2 × 2 pages of 45 tiles
  PictureScan scan(*color);
  // The builder is used in place of Make so that its plan can be read. Next is called until it
  // returns false, and only then is the file taken.
  PrintSheet::Builder b(*color, "big", PrintSheet::Paper::A4);
  while (b.Next()) {
  }
  const PrintSheet::Plan& plan = b.plan();
  ASSERT_EQ(plan.GridPages(), 4);
  PdfFile pdf = ReadPdf(b.Take());
  ASSERT_EQ(pdf.error, "");
  ASSERT_EQ(pdf.declaredPages, 4);
  std::map<int, int> grid;
  for (size_t page = 0; page < 4; ++page) {
    std::map<int, int> shown = NumbersShown(pdf, page);
    for (int k = 1; k <= static_cast<int>(scan.colors.size()); ++k) {
      // A missing number reads as 0 from the map and fails here, before the subtraction below
      // could go negative.
      ASSERT_GE(shown[k], 1) << "page " << page << " keys every colour";
      // One showing on each page belongs to the key, and the rest are tiles.
      grid[k] += shown[k] - 1;
    }
    // Pages run row by row: index 2 is "Page 3 of 4: row 2, column 1 of the map".
    EXPECT_EQ(pdf.Texts(page).at(1), "Page " + std::to_string(page + 1) + " of 4: row " + std::to_string(page / 2 + 1) +
                                         ", column " + std::to_string(page % 2 + 1) + " of the map");
    // The map: four boxes, this page's filled.
    size_t boxes = 0;
    // "re S" is a rectangle that is outlined. Stepping `at` on by one keeps find from returning
    // the same match again.
    for (size_t at = 0; (at = pdf.pages[page].find("re S", at)) != std::string::npos; ++at) ++boxes;
    // Four map boxes and one outlined swatch a colour, 44 here. It is a lower bound, so further
    // outlines on the page do no harm.
    EXPECT_GE(boxes, 4u + scan.colors.size());
  }
  std::map<int, int> expected;
  for (int n : scan.numbers) ++expected[n];
  EXPECT_EQ(grid, expected) << "every tile's number once over the pages";
}

TEST(PrintSheetTest, TooManyPagesGiveTheKeyAndASmallPictureAndSaySo) {
  auto color = Stripes(300, 40);
  PdfFile pdf = ReadPdf(PrintSheet::Make(*color, "huge", PrintSheet::Paper::A4));
  ASSERT_EQ(pdf.error, "");
  EXPECT_EQ(pdf.declaredPages, 1);
  EXPECT_EQ(pdf.images, 1);
  const auto texts = pdf.Texts(0);
  ASSERT_GE(texts.size(), 4u);
  // The third text, after the title and the page line.
  EXPECT_EQ(texts[2], "This picture needs 42 pages at 4 mm a tile, more than 40.");
  std::map<int, int> shown = NumbersShown(pdf, 0);
  EXPECT_EQ(shown.size(), 40u);
  // Once each means the key alone: had the grid been drawn too, its tiles would raise the counts.
  for (auto [number, times] : shown) EXPECT_EQ(times, 1) << number;
}

// A pattern's rectangles on the sheet: one a run of set cells in a row.
int PatternRuns(int number) {
  int runs = 0;
  const uint64_t mask = TilePatterns::Mask(number);
  // A set cell opens a run when it is first in its row or its left neighbour is clear: cells 1 1 0
  // 1 open runs at 0 and 3, so they make two rectangles.
  for (int y = 0; y < TilePatterns::kSize; ++y)
    for (int x = 0; x < TilePatterns::kSize; ++x)
      runs += TilePatterns::At(mask, x, y) && (x == 0 || !TilePatterns::At(mask, x - 1, y));
  return runs;
}

// Filled rectangles on a page: all of them, and those in `ink`.
std::pair<int, int> FilledRects(const std::string& content, Color32 ink) {
  std::istringstream in(content);
  std::vector<std::string> tokens{std::istream_iterator<std::string>(in), {}};
  int all = 0, inked = 0;
  bool inInk = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    // The three tokens before "rg" are its operands. The colour holds for all fills until the next
    // "rg", so inInk is kept between rectangles.
    if (tokens[i] == "rg" && i >= 3) {
      inInk = true;
      // The tolerance of 0.006 lets through colours written to two decimals, which are off by up
      // to 0.005.
      for (int k = 0; k < 3; ++k)
        inInk = inInk && std::fabs(std::stod(tokens[i - 3 + k]) - (&ink.r)[k] / 255.0) < 0.006;
    }
    // Only a rectangle filled straight away counts, so the outlined "re S" boxes are left out.
    if (tokens[i] == "f" && i > 0 && tokens[i - 1] == "re") {
      ++all;
      inked += inInk;
    }
  }
  return {all, inked};
}

TEST(PrintSheetTest, PatternedNumbersCarryTheirPatternOnEachTileAndInTheKey) {
  // An orange red and an olive green that deutan vision sees alike, and a blue.
  const Legend legend{{'r', {200, 90, 40, 255}}, {'o', {110, 130, 30, 255}}, {'u', {30, 60, 200, 255}}};
  auto color = MakePicture({"rrou", "roou", "uuuo", "rrrr"}, legend);
  PictureScan scan(*color);
  // The baseline: what the sheet fills without patterns. That none of it is in the pattern ink is
  // what lets the ink identify tile patterns below.
  const auto plain =
      FilledRects(ReadPdf(PrintSheet::Make(*color, "p", PrintSheet::Paper::A4)).pages.at(0), PrintSheet::kPatternInk);
  EXPECT_EQ(plain.second, 0);
  struct Case {
    bool all;
    ColorVisionMode mode;
    int patterned;  // numbers
  };
  for (Case c : {Case{true, ColorVisionMode::Normal, 3}, Case{false, ColorVisionMode::Deutan, 2},
                 Case{false, ColorVisionMode::Normal, 0}}) {
    PrintSheet::Builder builder(*color, "p", PrintSheet::Paper::A4);
    // Chosen before the first Next, so it applies to the whole sheet.
    builder.UsePatterns(c.all, c.mode);
    while (builder.Next()) {
    }
    const std::vector<bool> patterned = builder.patterned();
    ASSERT_EQ(patterned.size(), 3u);
    EXPECT_EQ(std::count(patterned.begin(), patterned.end(), true), c.patterned);
    // This picks the Deutan case, where the red and the olive are patterned because they look
    // alike.
    if (!c.all && c.patterned == 2) {
      const auto blue = std::find(scan.colors.begin(), scan.colors.end(), legend.at('u'));
      EXPECT_FALSE(patterned[static_cast<size_t>(blue - scan.colors.begin())]) << "the blue stays plain";
    }
    int onTiles = 0, inKey = 0;
    // Each tile of a patterned number repeats the pattern: 5 runs on 7 tiles would be 35
    // rectangles, and the key would add 5 more.
    for (int n : scan.numbers)
      if (n > 0 && patterned[static_cast<size_t>(n - 1)]) onTiles += PatternRuns(n);
    for (size_t k = 0; k < patterned.size(); ++k)
      if (patterned[k]) inKey += PatternRuns(static_cast<int>(k + 1));
    const auto [all, inked] = FilledRects(ReadPdf(builder.Take()).pages.at(0), PrintSheet::kPatternInk);
    EXPECT_EQ(inked, onTiles) << "every tile of a patterned number, in the faint ink";
    // With the baseline taken off, the patterns are left. The key's are in this total but not in
    // `inked`, so they are drawn in another colour than the tiles'.
    EXPECT_EQ(all - plain.first, onTiles + inKey) << "and each patterned number's key swatch";
  }
}

TEST(PrintSheetTest, PaperFollowsTheLocalesTerritory) {
  using P = PrintSheet::Paper;
  // The territory decides, whatever encoding or modifier follows it, and a locale without one gets
  // A4.
  const std::pair<const char*, P> cases[] = {{"en_US.UTF-8", P::Letter}, {"fr_CA", P::Letter}, {"en_GB.UTF-8", P::A4},
                                             {"de_DE@euro", P::A4},      {"C", P::A4},         {"", P::A4},
                                             {"C.UTF-8", P::A4}};
  for (auto [locale, paper] : cases) EXPECT_EQ(PrintSheet::PaperOfLocale(locale), paper) << locale;
}

TEST(PrintSheetTest, AnEmptyPictureMakesNoFile) {
  EXPECT_TRUE(PrintSheet::Make(Texture(), "none", PrintSheet::Paper::A4).empty());
}

TEST(CleanPictureTest, EnlargesByAWholeFactorWithCrispTiles) {
  auto color = MakePicture({
      "ab",
      ".c",
  });
  auto big = CleanPicture::Upscaled(*color);
  ASSERT_TRUE(big);
  ASSERT_EQ(big->width(), 1024);
  // 1024 / 2 gives 512 pixels a tile, so 511 and 512 lie on either side of an edge, where
  // smoothing would blend the colours.
  for (auto [x, y] : {std::pair{0, 0}, {511, 511}, {512, 0}, {1023, 1023}, {0, 1023}})
    EXPECT_EQ(big->GetPixel32(x, y), color->GetPixel32(x / 512, y / 512)) << x << ", " << y;
  // 10 is the largest whole factor that keeps 100 within 1024, since 11 would give 1100. Larger
  // pictures stay at 1 and are not shrunk.
  EXPECT_EQ(CleanPicture::Scale(100), 10);
  EXPECT_EQ(CleanPicture::Scale(1024), 1);
  EXPECT_EQ(CleanPicture::Scale(4096), 1);
  EXPECT_FALSE(CleanPicture::Upscaled(Texture()));
}

}  // namespace
}  // namespace tesserae::testing
