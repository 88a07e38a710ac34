// A small PDF writer: the few objects a printable sheet needs. Pages of vector drawing
// (filled and stroked rectangles, lines, text in the standard Helvetica, which every
// reader has, so no font is embedded) and RGB images, each page's content compressed
// with zlib as it is finished, so memory holds the compressed pages and one open page.
// Lengths are in points (1/72 inch), from the page's bottom-left corner.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace tesserae {

class PdfWriter {
 public:
  static constexpr double kPointsPerMm = 72.0 / 25.4;
  static double Mm(double mm) { return mm * kPointsPerMm; }

  // Ends the open page, if any, and opens one of this size.
  void BeginPage(double width, double height);
  void FillRect(double x, double y, double w, double h, Color32 color);
  void StrokeRect(double x, double y, double w, double h, double lineWidth, Color32 color);
  void Line(double x0, double y0, double x1, double y1, double lineWidth, Color32 color);
  // Helvetica at `size` points, the baseline starting at (x, y). Characters outside
  // printable ASCII show as '?'.
  void Text(double x, double y, double size, std::string_view text, Color32 color);
  // The width Text would take.
  static double TextWidth(std::string_view text, double size);
  // Helvetica's digit height (of its 1000 units a point of size).
  static constexpr double kCapHeight = 0.718;
  // `rgb`: width × height pixels, 3 bytes each, top row first, drawn into the rectangle.
  void Image(double x, double y, double w, double h, int width, int height, std::span<const uint8_t> rgb);

  int pages() const { return static_cast<int>(pages_.size()); }
  // The whole file, with `title` in its information. The writer is spent after.
  std::vector<uint8_t> Finish(std::string_view title);

 private:
  struct Page {
    double width = 0, height = 0;
    std::string content;  // compressed once the page is closed
    bool closed = false;
    bool deflated = false;
    std::vector<size_t> images;  // indices into images_
  };
  struct Picture {
    int width = 0, height = 0;
    std::string data;
    bool deflated = false;
  };
  void EndText();
  void EndPage();
  void SetFill(Color32 c);
  void SetStroke(Color32 c, double lineWidth);
  static std::string Number(double v);
  void Num(double v);  // appends a number and a space to the open page
  std::string& out() { return pages_.back().content; }

  std::vector<Page> pages_;
  std::vector<Picture> images_;
  bool inText_ = false;
  double textSize_ = -1;
  // What the open page's graphics state holds, so a run of the same colour is set once.
  uint32_t fill_ = UINT32_MAX, stroke_ = UINT32_MAX;
  double lineWidth_ = -1;
};

}  // namespace tesserae
