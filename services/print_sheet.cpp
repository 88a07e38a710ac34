#include "services/print_sheet.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/picture_scan.h"
#include "engine/texture.h"
#include "services/digit_font.h"

namespace tesserae {

namespace {

constexpr Color32 kPaper{255, 255, 255, 255};
constexpr Color32 kInk{40, 40, 40, 255};
constexpr Color32 kLine{175, 175, 175, 255};
constexpr Color32 kTenthLine{90, 90, 90, 255};

int LineWidth(int tilePx) { return tilePx >= 60 ? 2 : 1; }

}  // namespace

PrintSheet::Layout PrintSheet::LayOut(const Texture& color) {
  PictureScan scan(color);
  Layout l;
  l.pictureSize = scan.size;
  if (scan.size == 0) return l;
  int tile = std::clamp(kPageWidthPx / scan.size, kLegibleTilePx, kMaxTilePx);
  const int margin = 80;
  if (scan.size * tile + 2 * margin > kMaxSidePx) {
    tile = std::max(2, (kMaxSidePx - 2 * margin) / scan.size);
    Log::Warning("Printable sheet: a " + std::to_string(scan.size) + "-tile picture gets " + std::to_string(tile) +
                 "-pixel tiles; its numbers will be too small to read on paper");
  }
  l.tilePx = tile;
  const int grid = scan.size * tile;
  l.width = std::max(grid, 1200) + 2 * margin;
  l.gridX = (l.width - grid) / 2;
  l.gridY = margin;
  l.cells.reserve(scan.pixels.size());
  for (size_t t = 0; t < scan.pixels.size(); ++t) l.cells.push_back({scan.X(t), scan.Y(t), scan.numbers[t]});

  // The key: a swatch and its number, in rows under the grid.
  const int swatch = std::clamp(l.width / 48, 48, 96);
  const int digits = static_cast<int>(std::to_string(scan.colors.size()).size());
  const int textScale = std::max(1, swatch * 6 / 10 / DigitFont::kGlyphHeight);
  const int entryW =
      swatch + swatch / 3 + DigitFont::Width(std::string(static_cast<size_t>(digits), '8'), textScale) + swatch / 2;
  const int columns = std::max(1, (l.width - 2 * margin) / entryW);
  const int keyTop = l.gridY + grid + margin;
  const int rowH = swatch + swatch / 3;
  for (size_t k = 0; k < scan.colors.size(); ++k) {
    int c = static_cast<int>(k) % columns, r = static_cast<int>(k) / columns;
    l.key.push_back({static_cast<int>(k) + 1, scan.colors[k], margin + c * entryW, keyTop + r * rowH, swatch});
  }
  const int rows = (static_cast<int>(scan.colors.size()) + columns - 1) / columns;
  l.height = keyTop + rows * rowH + margin;
  return l;
}

int PrintSheet::NumberScale(int number, int tilePx) {
  // Up to six tenths of the tile's height, and eight tenths of its width, which three
  // digits may stretch to the lines less a pixel of paper each side.
  std::string text = std::to_string(number);
  int width = text.size() >= 3 ? tilePx - 2 - 2 * LineWidth(tilePx) : tilePx * 8 / 10;
  return DigitFont::FitScale(text, width, tilePx * 6 / 10);
}

std::shared_ptr<Texture> PrintSheet::Render(const Texture& color) { return Render(LayOut(color)); }

std::shared_ptr<Texture> PrintSheet::Render(const Layout& l) {
  if (l.pictureSize == 0 || l.width <= 0 || l.height <= 0) return nullptr;
  PixelCanvas page(l.width, l.height, kPaper);
  const int n = l.pictureSize, t = l.tilePx, grid = n * t, lw = LineWidth(t);

  for (const Cell& c : l.cells) {
    const int scale = NumberScale(c.number, t);
    DigitFont::DrawCentred(page, std::to_string(c.number), l.CellLeft(c.x) + t / 2, l.CellTop(c.y) + t / 2, scale, kInk,
                           DigitFont::TightGap(scale));
  }
  for (int i = 0; i <= n; ++i) {
    Color32 c = (i % 10 == 0 || i == n) ? kTenthLine : kLine;
    int w = (i % 10 == 0 || i == n) ? lw + 1 : lw;
    int at = std::min(i * t, grid - w);
    page.FillRect(l.gridX + at, l.gridY, w, grid, c);
    page.FillRect(l.gridX, l.gridY + at, grid, w, c);
  }
  for (const KeyEntry& k : l.key) {
    page.FillRect(k.x - 2, k.y - 2, k.size + 4, k.size + 4, kInk);
    // A transparent colour cannot be a paintable one; the swatch shows it opaque.
    Color32 c = k.color;
    c.a = 255;
    page.FillRect(k.x, k.y, k.size, k.size, c);
    std::string text = std::to_string(k.number);
    int scale = std::max(1, k.size * 6 / 10 / DigitFont::kGlyphHeight);
    DigitFont::Draw(page, text, k.x + k.size + k.size / 3, k.y + (k.size - DigitFont::Height(scale)) / 2, scale, kInk);
  }

  // Texture rows go up from the bottom.
  std::vector<Color32> flipped(page.pixels.size());
  for (int y = 0; y < l.height; ++y)
    std::copy_n(&page.pixels[static_cast<size_t>(y) * l.width], l.width,
                &flipped[static_cast<size_t>(l.height - 1 - y) * l.width]);
  auto tex = Texture::FromPixels(l.width, l.height, std::move(flipped));
  if (tex) tex->filterMode = FilterMode::Point;
  return tex;
}

}  // namespace tesserae
