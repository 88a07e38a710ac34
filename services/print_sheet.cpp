/*
 * Turns a picture into a numbered colouring sheet as a PDF. Builder works in steps, one for each
 * call of Next: the scan of the colours in bands, then one page a call, then the joining of the
 * file. The scan must finish first, because it yields the colour order, the numbers and the plan
 * that the drawing methods read. PlanFor chooses the tile size, the split into pages and the key's
 * place; a picture needing too many pages gets an overview instead. Layout is in millimetres from
 * the bottom-left corner, turned into points by Pt when drawn.
 */
#include "services/print_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/picture_scan.h"
#include "engine/texture.h"
#include "services/pdf_writer.h"
#include "services/tile_patterns.h"

namespace tesserae {

namespace {

constexpr Color32 kInk{40, 40, 40, 255};
constexpr Color32 kLine{175, 175, 175, 255};
constexpr Color32 kTenthLine{90, 90, 90, 255};
constexpr Color32 kWhite{255, 255, 255, 255};

// Millimetres of a page.
constexpr double kHeaderMm = 14;  // the name, the page's place and the page map
constexpr double kGapMm = 4;
// The map's greatest height stays below kHeaderMm, so it does not reach into the grid.
constexpr double kMapWidthMm = 50, kMapHeightMm = 12, kMapCellMm = 5;
constexpr double kSwatchMm = 5, kKeyRowMm = 7, kKeyTextPt = 8;
constexpr double kNoteMm = 14;  // the two lines that say the sheet is too big

double Pt(double mm) { return PdfWriter::Mm(mm); }

int Digits(int n) { return static_cast<int>(std::to_string(std::max(n, 1)).size()); }

// The width of one key entry: swatch, gap, the largest number's digits and a gap to the next.
// Helvetica's digits are equally wide, so '8' serves for any. With 12 colours that is 5 + 1.5 +
// 3.14 + 3 = 12.64 mm.
double KeyEntryMm(int colours) {
  return kSwatchMm + 1.5 +
         PdfWriter::TextWidth(std::string(static_cast<size_t>(Digits(colours)), '8'), kKeyTextPt) /
             PdfWriter::kPointsPerMm +
         3;
}

int KeyPerRow(int colours, double widthMm) {
  // The last entry in a row needs no gap after it, hence the 3 added: 183 / 12.64 gives 14 entries
  // in 180 mm.
  return std::max(1, static_cast<int>((widthMm + 3) / KeyEntryMm(colours)));
}

// 30 mm hold 4 rows. The result is at least 1, so callers can divide by it.
int KeyRowsIn(double heightMm) { return std::max(1, static_cast<int>(heightMm / kKeyRowMm)); }

// The overview's small picture: a square box this share of the printable height.
double SmallPictureMm(Vec2 paper) {
  return std::min<double>(paper.x - 2 * PrintSheet::kMarginMm, (paper.y - 2 * PrintSheet::kMarginMm) * 0.5);
}

}  // namespace

PrintSheet::Paper PrintSheet::PaperOfLocale(std::string_view locale) {
  // language[_TERRITORY][.codeset][@modifier]
  const size_t underscore = locale.find('_');
  // Without this test npos + 1 would wrap to 0 and the language would be read as the territory.
  if (underscore == std::string_view::npos) return Paper::A4;
  std::string_view territory = locale.substr(underscore + 1, 2);
  // en_US.UTF-8 and fr_CA give Letter; de_DE gives A4.
  return territory == "US" || territory == "CA" ? Paper::Letter : Paper::A4;
}

PrintSheet::Paper PrintSheet::PaperFromLocale() {
  // The C library's own order of precedence. The first variable that is set and not empty decides,
  // even if it names no territory.
  for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return PaperOfLocale(v);
  return Paper::A4;
}

Vec2 PrintSheet::PaperSize(Paper paper) { return paper == Paper::Letter ? Vec2{215.9f, 279.4f} : Vec2{210, 297}; }

int PrintSheet::Plan::Pages() const {
  if (pictureSize <= 0) return 0;
  // In the usual case the key's own pages come first, then the grid's.
  if (!tooManyPages) return keyPages + GridPages();
  // The overview: the key under the small picture, and on pages of its own after.
  const Vec2 paper = PaperSize(this->paper);
  const double width = paper.x - 2 * kMarginMm, height = paper.y - 2 * kMarginMm;
  const int perRow = KeyPerRow(colours, width);
  const int rows = (colours + perRow - 1) / perRow;
  // These two row counts must equal those in DrawOverviewPage, or the pages counted here would not
  // match the key entries drawn there.
  const int first = KeyRowsIn(height - kHeaderMm - kNoteMm - SmallPictureMm(paper) - 2 * kGapMm);
  const int later = KeyRowsIn(height - kHeaderMm - kGapMm);
  // With 40 rows, 10 on the first page and 25 on a later one, (30 + 24) / 25 = 2 pages follow, 3
  // in all.
  return 1 + (rows > first ? (rows - first + later - 1) / later : 0);
}

// Works from the counts alone, without the picture. A size of zero or less gives a plan with no
// pages.
PrintSheet::Plan PrintSheet::PlanFor(int n, int colours, Paper paperKind) {
  Plan p;
  p.paper = paperKind;
  p.pictureSize = std::max(n, 0);
  p.colours = std::max(colours, 0);
  if (n <= 0) return p;
  const Vec2 paper = PaperSize(paperKind);
  const double width = paper.x - 2 * kMarginMm, height = paper.y - 2 * kMarginMm;
  const int perRow = KeyPerRow(p.colours, width);
  const double keyMm = ((p.colours + perRow - 1) / perRow) * kKeyRowMm;
  double gridH = height - kHeaderMm - kGapMm;
  // A key that takes at most a third of the height, gap included, is repeated under the grid on
  // each page, so every grid page gives up that room. A longer one moves to pages of its own.
  if (keyMm + kGapMm <= height / 3) {
    gridH -= keyMm + kGapMm;
  } else {
    const int rows = (p.colours + perRow - 1) / perRow, perPage = KeyRowsIn(height - kHeaderMm - kGapMm);
    p.keyPages = (rows + perPage - 1) / perPage;
  }
  // On a single page the tiles grow to fill the width or height, up to kMaxTileMm. Otherwise they
  // stay at the smallest size and the grid is split.
  if (n * kMinTileMm <= width && n * kMinTileMm <= gridH) {
    p.tileMm = std::min({kMaxTileMm, width / n, gridH / n});
    p.columns = p.rows = n;
    p.pagesAcross = p.pagesDown = 1;
  } else {
    p.tileMm = kMinTileMm;
    const int maxColumns = std::max(1, static_cast<int>(width / kMinTileMm));
    const int maxRows = std::max(1, static_cast<int>(gridH / kMinTileMm));
    // For 100 tiles and room for 45 columns this gives 3 pages; the even spread below then makes
    // them 34, 34 and 32 columns instead of 45, 45 and 10.
    p.pagesAcross = (n + maxColumns - 1) / maxColumns;
    p.pagesDown = (n + maxRows - 1) / maxRows;
    // Spread evenly, so no page holds a sliver.
    p.columns = (n + p.pagesAcross - 1) / p.pagesAcross;
    p.rows = (n + p.pagesDown - 1) / p.pagesDown;
  }
  // The page counts stay in the plan even when it is over the limit; Pages then counts the
  // overview's pages instead.
  p.tooManyPages = p.keyPages + p.GridPages() > kMaxPages;
  return p;
}

PrintSheet::Builder::Builder(const Texture& color, std::string title, Paper paper)
    : color_(color), title_(std::move(title)), pdf_(std::make_unique<PdfWriter>()) {
  // Kept here until ScanKey can make the real plan, which needs the number of colours.
  plan_.paper = paper;
}

PrintSheet::Builder::~Builder() = default;

// Reads one band of rows and returns false while rows remain. The last band also sorts and numbers
// the colours and makes the plan. Of a picture that is not square, only a square with the shorter
// side is used.
bool PrintSheet::Builder::ScanKey() {
  const int n = std::min(color_.width(), color_.height());
  if (n <= 0) return true;
  // Numbers follow the first appearance of each colour column by column, as the board
  // reads them; this walks the rows (for the cache), a band a call, and orders the
  // colours after.
  const auto& px = color_.GetPixels32();
  const size_t stride = static_cast<size_t>(color_.width());
  std::vector<uint64_t>& first = scanFirst_;
  // At least one row is read a call, so the scan moves on however wide the picture is.
  const int end = std::min(n, scanRow_ + std::max(1, kScanPixelsAStep / n));
  // The loop counts in scanRow_ itself, so the next call resumes at the row after this band.
  for (int& y = scanRow_; y < end; ++y)
    for (int x = 0; x < n; ++x) {
      Color32 c = px[static_cast<size_t>(y) * stride + x];
      if (!PictureScan::IsPaintable(c)) continue;
      const uint32_t key = c.Packed();
      // Neighbouring pixels often share a colour, so a run of one colour needs a single map
      // lookup.
      if (scanLast_ < 0 || key != scanLastKey_) {
        auto [it, added] = scanSlot_.try_emplace(key, static_cast<int>(colours_.size()));
        if (added) {
          colours_.push_back(c);
          first.push_back(UINT64_MAX);
        }
        scanLast_ = it->second, scanLastKey_ = key;
      }
      // The pixel's place in column order. With n = 4, (0, 3) has 3 and (1, 0) has 4, so the first
      // comes earlier although the row walk meets it later.
      const uint64_t at = static_cast<uint64_t>(x) * static_cast<uint64_t>(n) + static_cast<uint64_t>(y);
      // The minimum is needed because a colour's first pixel by rows need not be its first by
      // columns.
      first[static_cast<size_t>(scanLast_)] = std::min(first[static_cast<size_t>(scanLast_)], at);
    }
  if (scanRow_ < n) return false;
  std::vector<int> order(colours_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Two colours cannot share a pixel, so no places are equal and the order is fully determined.
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return first[static_cast<size_t>(a)] < first[static_cast<size_t>(b)]; });
  std::vector<Color32> sorted;
  sorted.reserve(order.size());
  for (int i : order) {
    sorted.push_back(colours_[static_cast<size_t>(i)]);
    // Numbers start at 1, since the size is read after the push; NumberAt uses 0 for a tile
    // without a number.
    numberOf_[sorted.back().Packed()] = static_cast<int>(sorted.size());
  }
  colours_ = std::move(sorted);
  plan_ = PlanFor(n, static_cast<int>(colours_.size()), plan_.paper);
  if (patterns_) {
    std::vector<Color> colors;
    for (Color32 c : colours_) colors.push_back(c.ToColor());
    // Indexed like colours_, by number minus one. It stays empty when patterns are off, which the
    // drawing code checks.
    patterned_ = patternsAll_ ? std::vector<bool>(colors.size(), true) : ColorVision::Confusable(colors, patternMode_);
  }
  scanSlot_.clear();
  // The swap gives the memory back, which clear alone would not.
  std::vector<uint64_t>().swap(scanFirst_);
  return true;
}

// Only records the choice. ScanKey reads it when its last band is done, so call this before the
// first Next; later it changes nothing. The mode matters only when all is false.
void PrintSheet::Builder::UsePatterns(bool all, ColorVisionMode mode) {
  patterns_ = true;
  patternsAll_ = all;
  patternMode_ = mode;
}

// Draws into a square whose bottom-left corner is (x, y), in millimetres.
void PrintSheet::Builder::DrawPattern(int number, double x, double y, double side, Color32 ink) {
  const uint64_t mask = TilePatterns::Mask(number);
  const double cell = side / TilePatterns::kSize;
  // A row's runs of set cells as one rectangle each; row 0 is the top.
  for (int r = 0; r < TilePatterns::kSize; ++r)
    for (int c = 0; c < TilePatterns::kSize;) {
      if (!TilePatterns::At(mask, c, r)) {
        ++c;
        continue;
      }
      const int from = c;
      while (c < TilePatterns::kSize && TilePatterns::At(mask, c, r)) ++c;
      // Cells 2 to 4 of a row become one rectangle, 3 cells wide and starting 2 cells in, which
      // also avoids seams between them.
      pdf_->FillRect(Pt(x + from * cell), Pt(y + side - (r + 1) * cell), Pt((c - from) * cell), Pt(cell), ink);
    }
}

// The number to print for a pixel, or 0 for one that is not painted. Here y counts from the bottom
// row, as the texture does.
int PrintSheet::Builder::NumberAt(int x, int y) {
  Color32 c = color_.GetPixels32()[static_cast<size_t>(y) * static_cast<size_t>(color_.width()) + x];
  if (!PictureScan::IsPaintable(c)) return 0;
  const uint32_t key = c.Packed();
  // A lastNumber_ of 0 means nothing is remembered yet, so lastKey_ is not trusted before a colour
  // has been found.
  if (lastNumber_ == 0 || key != lastKey_) {
    auto it = numberOf_.find(key);
    lastNumber_ = it == numberOf_.end() ? 0 : it->second;
    lastKey_ = key;
  }
  return lastNumber_;
}

void PrintSheet::Builder::DrawHeader(int page, const std::string& place) {
  const Vec2 paper = PaperSize(plan_.paper);
  const double top = paper.y - kMarginMm;
  pdf_->Text(Pt(kMarginMm), Pt(top - 4.5), 12, title_, kInk);
  pdf_->Text(Pt(kMarginMm), Pt(top - 10.5), 8,
             "Page " + std::to_string(page + 1) + " of " + std::to_string(plan_.Pages()) + place, kInk);
  // The page map: the grid's pages, this one dark.
  if (plan_.tooManyPages || plan_.GridPages() < 2) return;
  const int across = plan_.pagesAcross, down = plan_.pagesDown;
  // Four pages across and three down give min(5, 12.5, 4) = 4 mm, so the whole map fits its box.
  const double cell = std::min({kMapCellMm, kMapWidthMm / across, kMapHeightMm / down});
  const double left = paper.x - kMarginMm - across * cell;
  // Negative on a key page, so the map there has no dark cell.
  const int here = page - plan_.keyPages;
  for (int r = 0; r < down; ++r)
    for (int c = 0; c < across; ++c) {
      const double x = left + c * cell, y = top - (r + 1) * cell;
      if (r * across + c == here) pdf_->FillRect(Pt(x), Pt(y), Pt(cell), Pt(cell), kInk);
      pdf_->StrokeRect(Pt(x), Pt(y), Pt(cell), Pt(cell), 0.5, kInk);
    }
}

double PrintSheet::Builder::KeyHeight() const {
  const double width = PaperSize(plan_.paper).x - 2 * kMarginMm;
  const int perRow = KeyPerRow(plan_.colours, width);
  return ((plan_.colours + perRow - 1) / perRow) * kKeyRowMm;
}

// Draws entries from index first, row by row downwards, until the height or the colours run out,
// and returns the index after the last one drawn. A first beyond the end draws nothing.
size_t PrintSheet::Builder::DrawKey(size_t first, double bottom, double top) {
  const double width = PaperSize(plan_.paper).x - 2 * kMarginMm;
  const int perRow = KeyPerRow(plan_.colours, width);
  const double entry = KeyEntryMm(plan_.colours);
  const int rows = KeyRowsIn(top - bottom);
  size_t k = first;
  for (int r = 0; r < rows && k < colours_.size(); ++r)
    for (int c = 0; c < perRow && k < colours_.size(); ++c, ++k) {
      const double x = kMarginMm + c * entry, y = top - r * kKeyRowMm - kSwatchMm;
      Color32 colour = colours_[k];
      colour.a = 255;  // a transparent colour is never paintable; shown opaque
      pdf_->FillRect(Pt(x), Pt(y), Pt(kSwatchMm), Pt(kSwatchMm), colour);
      if (k < patterned_.size() && patterned_[k]) {
        // Darker on a light swatch, lighter on a dark one.
        const Color c = colour.ToColor();
        // A channel of 0.8 in a light colour becomes 0.44; one of 0.2 in a dark colour becomes
        // 0.6.
        const Color ink = c.Brightness() > 0.5f ? c * 0.55f : c + (Color::White() - c) * 0.5f;
        DrawPattern(static_cast<int>(k + 1), x, y, kSwatchMm, Color32::From({ink.r, ink.g, ink.b, 1}));
      }
      pdf_->StrokeRect(Pt(x), Pt(y), Pt(kSwatchMm), Pt(kSwatchMm), 0.6, kInk);
      // The baseline lies half a digit's height below the swatch's middle, which centres the
      // number on it.
      pdf_->Text(Pt(x + kSwatchMm + 1.5), Pt(y + kSwatchMm / 2) - kKeyTextPt * PdfWriter::kCapHeight / 2, kKeyTextPt,
                 std::to_string(k + 1), kInk);
    }
  return k;
}

void PrintSheet::Builder::DrawGridPage(int g) {
  const Vec2 paper = PaperSize(plan_.paper);
  const int n = plan_.pictureSize;
  // Grid pages run left to right, then down: with 3 across, page 5 is row 1, column 2, counted
  // from zero.
  const int pr = g / plan_.pagesAcross, pc = g % plan_.pagesAcross;
  // The last page in a row or column may hold fewer tiles, hence the limit at n.
  const int c0 = pc * plan_.columns, c1 = std::min(n, c0 + plan_.columns);
  const int r0 = pr * plan_.rows, r1 = std::min(n, r0 + plan_.rows);  // rows from the top
  std::string place;
  if (plan_.GridPages() > 1)
    place = ": row " + std::to_string(pr + 1) + ", column " + std::to_string(pc + 1) + " of the map";
  DrawHeader(plan_.keyPages + g, place);

  const double t = plan_.tileMm;
  const double left = kMarginMm + (paper.x - 2 * kMarginMm - (c1 - c0) * t) / 2;
  const double top = paper.y - kMarginMm - kHeaderMm - kGapMm;
  const double bottom = top - (r1 - r0) * t;
  const double tilePt = Pt(t);
  // Patterns under everything, then the lines, the darker tenths over the light ones.
  if (!patterned_.empty())
    for (int j = r0; j < r1; ++j)
      for (int i = c0; i < c1; ++i) {
        // Sheet rows count from the top and texture rows from the bottom, so row j is pixel row n
        // - 1 - j.
        const int number = NumberAt(i, n - 1 - j);
        if (number > 0 && patterned_[static_cast<size_t>(number - 1)])
          DrawPattern(number, left + (i - c0) * t, top - (j - r0 + 1) * t, t, kPatternInk);
      }
  for (bool tenths : {false, true}) {
    const double w = tenths ? 0.8 : 0.3;
    const Color32 ink = tenths ? kTenthLine : kLine;
    // i counts from the picture's edge, not the page's, so the dark lines stay ten tiles apart
    // across pages. The bound includes c1, so the edge shared by two pages is drawn on both.
    for (int i = c0; i <= c1; ++i)
      if ((i % 10 == 0 || i == n) == tenths)
        pdf_->Line(Pt(left + (i - c0) * t), Pt(top), Pt(left + (i - c0) * t), Pt(bottom), w, ink);
    for (int j = r0; j <= r1; ++j)
      if ((j % 10 == 0 || j == n) == tenths)
        pdf_->Line(Pt(left), Pt(top - (j - r0) * t), Pt(left + (c1 - c0) * t), Pt(top - (j - r0) * t), w, ink);
  }
  double sizeOf[4] = {};
  // Digits may fill 74% of the tile's width and 55% of its height. On a 5 mm tile one digit is
  // held by the height to about 10.9 points, three by the width to about 6.3.
  for (int d = 1; d <= 3; ++d) sizeOf[d] = std::min(0.74 * tilePt / (0.556 * d), 0.55 * tilePt / PdfWriter::kCapHeight);
  for (int j = r0; j < r1; ++j) {
    const int y = n - 1 - j;
    for (int i = c0; i < c1; ++i) {
      const int number = NumberAt(i, y);
      if (number == 0) continue;
      const std::string text = std::to_string(number);
      // From four digits on, the width is always the tighter limit, so the height is not tested.
      const double size =
          text.size() <= 3 ? sizeOf[text.size()] : 0.74 * tilePt / (0.556 * static_cast<double>(text.size()));
      const double cx = Pt(left + (i - c0 + 0.5) * t), cy = Pt(top - (j - r0 + 0.5) * t);
      pdf_->Text(cx - PdfWriter::TextWidth(text, size) / 2, cy - size * PdfWriter::kCapHeight / 2, size, text, kInk);
    }
  }
  // PlanFor set this room aside on each grid page when it gave the key no pages of its own.
  if (plan_.keyPages == 0) DrawKey(0, kMarginMm, bottom - kGapMm);
}

void PrintSheet::Builder::DrawOverviewPage(int page) {
  const Vec2 paper = PaperSize(plan_.paper);
  const double top = paper.y - kMarginMm - kHeaderMm;
  const int perRow = KeyPerRow(plan_.colours, paper.x - 2 * kMarginMm);
  const int firstRows = KeyRowsIn(paper.y - 2 * kMarginMm - kHeaderMm - kNoteMm - SmallPictureMm(paper) - 2 * kGapMm);
  const int laterRows = KeyRowsIn(paper.y - 2 * kMarginMm - kHeaderMm - kGapMm);
  if (page > 0) {
    DrawHeader(page, ": the colour key, continued");
    // With 14 entries a row, 10 rows on the first page and 25 on later ones, page 2 starts at
    // entry 14 × 35 = 490.
    const size_t first = static_cast<size_t>(perRow) * (firstRows + (page - 1) * laterRows);
    DrawKey(first, kMarginMm, top - kGapMm);
    return;
  }
  DrawHeader(page, "");
  const Plan full = PlanFor(plan_.pictureSize, plan_.colours, plan_.paper);
  // Summed from the parts, because Pages would give the length of the overview itself.
  const int fullPages = full.keyPages + full.GridPages();
  pdf_->Text(Pt(kMarginMm), Pt(top - 4), 10,
             "This picture needs " + std::to_string(fullPages) + " pages at " +
                 std::to_string(static_cast<int>(kMinTileMm)) + " mm a tile, more than " + std::to_string(kMaxPages) +
                 ".",
             kInk);
  pdf_->Text(Pt(kMarginMm), Pt(top - 9), 10, "Here are its colour key and a small picture to paint from.", kInk);

  const int n = plan_.pictureSize;
  const int side = std::min(n, kSmallPicturePx);
  std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3);
  const auto& px = color_.GetPixels32();
  const size_t stride = static_cast<size_t>(color_.width());
  uint8_t* out = rgb.data();
  for (int r = 0; r < side; ++r) {
    // Image wants the top row first, so the rows are flipped here. Shrinking 1000 pixels to 500,
    // row 0 reads pixel row 499 × 1000 / 500 = 998. The 64-bit product cannot overflow before the
    // division.
    const int y = static_cast<int>(static_cast<int64_t>(side - 1 - r) * n / side);
    for (int c = 0; c < side; ++c) {
      const int x = static_cast<int>(static_cast<int64_t>(c) * n / side);
      Color32 p = px[static_cast<size_t>(y) * stride + x];
      // The PDF image has no alpha, so a clear pixel is shown as bare paper.
      if (p.a == 0) p = kWhite;
      *out++ = p.r, *out++ = p.g, *out++ = p.b;
    }
  }
  const double box = SmallPictureMm(paper);
  const double pictureTop = top - kNoteMm;
  pdf_->Image(Pt(kMarginMm + (paper.x - 2 * kMarginMm - box) / 2), Pt(pictureTop - box), Pt(box), Pt(box), side, side,
              rgb);
  DrawKey(0, kMarginMm, pictureTop - box - kGapMm);
}

// Does one step and returns whether more remain. For 3 pages steps_ is 5: step 0 scans, steps 1 to
// 3 draw and step 4 makes the file, on the call that returns false.
bool PrintSheet::Builder::Next() {
  if (step_ >= steps_) return false;
  if (step_ == 0) {
    // step_ stays at 0 until the scan is done, so this step can take many calls.
    if (!ScanKey()) return true;
    // Without a picture the count is 1: this call is the last and no file is made.
    steps_ = plan_.pictureSize > 0 ? plan_.Pages() + 2 : 1;
  } else if (step_ + 1 < steps_) {
    const int page = step_ - 1;
    const Vec2 paper = PaperSize(plan_.paper);
    pdf_->BeginPage(Pt(paper.x), Pt(paper.y));
    if (plan_.tooManyPages) {
      DrawOverviewPage(page);
    } else if (page < plan_.keyPages) {
      DrawHeader(page, ": the colour key");
      const int perRow = KeyPerRow(plan_.colours, paper.x - 2 * kMarginMm);
      const int rows = KeyRowsIn(paper.y - 2 * kMarginMm - kHeaderMm - kGapMm);
      // Entries on a full key page times the pages before it, with the same row count PlanFor used
      // to set keyPages.
      DrawKey(static_cast<size_t>(page) * perRow * rows, kMarginMm, paper.y - kMarginMm - kHeaderMm - kGapMm);
    } else {
      DrawGridPage(page - plan_.keyPages);
    }
  } else {
    file_ = pdf_->Finish(title_);
  }
  return ++step_ < steps_;
}

float PrintSheet::Builder::progress() const {
  // The key's scan is about a third of the work at 4096².
  const int n = std::max(1, std::min(color_.width(), color_.height()));
  if (step_ == 0) return 0.3f * static_cast<float>(scanRow_) / static_cast<float>(n);
  // With steps_ = 5, the end of the scan shows 0.3 + 0.7 / 5 = 0.44, and the last step brings it
  // to 1.
  return 0.3f + 0.7f * static_cast<float>(step_) / static_cast<float>(steps_);
}

// Moves the file out, so a second call returns nothing. Call it once Next has returned false;
// before that it is empty.
std::vector<uint8_t> PrintSheet::Builder::Take() { return std::move(file_); }

// Runs all the steps in one go, holding the caller until the file is done, and draws no patterns.
std::vector<uint8_t> PrintSheet::Make(const Texture& color, const std::string& title, Paper paper) {
  Builder b(color, title, paper);
  while (b.Next()) {
  }
  return b.Take();
}

}  // namespace tesserae
