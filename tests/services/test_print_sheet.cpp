// The printable sheet: one number a paintable tile, every colour keyed once, and the
// sheet sized to print legibly.
#include <gtest/gtest.h>

#include <set>

#include "engine/picture_scan.h"
#include "services/clean_picture.h"
#include "services/digit_font.h"
#include "services/print_sheet.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

// Whether any pixel of the sheet's rectangle (top-left origin) is darker than the grid lines.
bool HasInk(const Texture& sheet, int left, int top, int w, int h) {
  for (int y = top; y < top + h; ++y)
    for (int x = left; x < left + w; ++x) {
      Color32 c = sheet.GetPixel32(x, sheet.height() - 1 - y);
      if (c.r < 100) return true;
    }
  return false;
}

TEST(PrintSheetTest, OneNumberATileAndEveryColourKeyedOnce) {
  auto color = MakePicture({
      "ab.c",
      "bWaa",
      "ccdd",
      "aaab",
  });
  PictureScan scan(*color);
  PrintSheet::Layout l = PrintSheet::LayOut(*color);
  ASSERT_EQ(l.cells.size(), scan.pixels.size());
  for (size_t i = 0; i < l.cells.size(); ++i) {
    EXPECT_EQ(l.cells[i].x, scan.X(i));
    EXPECT_EQ(l.cells[i].y, scan.Y(i));
    EXPECT_EQ(l.cells[i].number, scan.numbers[i]);
  }
  ASSERT_EQ(l.key.size(), scan.colors.size());
  std::set<int> keyed;
  for (const auto& k : l.key) {
    EXPECT_TRUE(keyed.insert(k.number).second);
    EXPECT_EQ(k.color, scan.colors[static_cast<size_t>(k.number) - 1]);
    EXPECT_GE(k.y, l.gridY + 4 * l.tilePx);  // beneath the grid
  }

  auto sheet = PrintSheet::Render(l);
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->width(), l.width);
  const int t = l.tilePx, inset = 3;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      bool paintable = PictureScan::IsPaintable(color->GetPixel32(x, y));
      EXPECT_EQ(HasInk(*sheet, l.CellLeft(x) + inset, l.CellTop(y) + inset, t - 2 * inset, t - 2 * inset), paintable)
          << x << ", " << y;
    }
  for (const auto& k : l.key) {
    EXPECT_EQ(sheet->GetPixel32(k.x + k.size / 2, sheet->height() - 1 - (k.y + k.size / 2)), k.color);
    EXPECT_TRUE(HasInk(*sheet, k.x + k.size, k.y, k.size * 3, k.size)) << "number " << k.number;
  }
}

TEST(PrintSheetTest, A128PictureFitsAnA4WidthWithLegibleNumbers) {
  auto color = MakeManyColours(300, 128);
  PrintSheet::Layout l = PrintSheet::LayOut(*color);
  EXPECT_EQ(l.tilePx, PrintSheet::kLegibleTilePx);
  // 600 dpi: A4 is 4961 pixels wide; the grid fits it with room for the printer's margin.
  EXPECT_LE(128 * l.tilePx, 4961 - 2 * 80);
  // A three-digit number at least 0.5 mm tall (12 pixels at 600 dpi), inside its tile.
  int scale = PrintSheet::NumberScale(300, l.tilePx);
  EXPECT_GE(DigitFont::Height(scale), 12);
  EXPECT_LE(DigitFont::Width("300", scale, DigitFont::TightGap(scale)), l.tilePx - 2);
  EXPECT_EQ(l.key.size(), 300u);
  EXPECT_LE(l.height, PrintSheet::kMaxSidePx);
}

TEST(CleanPictureTest, EnlargesByAWholeFactorWithCrispTiles) {
  auto color = MakePicture({
      "ab",
      ".c",
  });
  auto big = CleanPicture::Upscaled(*color);
  ASSERT_TRUE(big);
  ASSERT_EQ(big->width(), 1024);
  for (auto [x, y] : {std::pair{0, 0}, {511, 511}, {512, 0}, {1023, 1023}, {0, 1023}})
    EXPECT_EQ(big->GetPixel32(x, y), color->GetPixel32(x / 512, y / 512)) << x << ", " << y;
  EXPECT_EQ(CleanPicture::Scale(100), 10);
  EXPECT_EQ(CleanPicture::Scale(1024), 1);
  EXPECT_EQ(CleanPicture::Scale(4096), 1);
  EXPECT_FALSE(CleanPicture::Upscaled(Texture()));
}

}  // namespace
}  // namespace tesserae::testing
