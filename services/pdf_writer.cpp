/*
 * Builds a PDF file in memory. Drawing calls append operators to the last page's content, and
 * BeginPage closes and packs the page before it. Pictures are packed at once into a list of their
 * own, which pages refer to by index. The writer remembers the colours, line width and font size
 * last set, and whether a text object is open, to skip repeated settings. Finish then numbers and
 * joins the objects and lists their offsets. Drawing before the first BeginPage does nothing.
 */
#include "services/pdf_writer.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>

namespace tesserae {

namespace {

// Helvetica's advance widths (thousandths of the size) for ASCII 32 to 126.
constexpr int kWidths[95] = {
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @ to O
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P to _
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // ` to o
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // p to ~

// Keeps TextWidth's index inside kWidths: a byte above 126 becomes '?', whether char is signed or
// not. A two-byte UTF-8 letter therefore gives two question marks.
char Printable(char c) { return c >= 32 && c <= 126 ? c : '?'; }

// PDF's fill and stroke colours are RGB alone.
uint32_t RgbKey(Color32 c) { return c.Packed() & 0xFFFFFFu; }

// zlib's deflate of `data` at `level`; false (and `data` kept) if it cannot.
bool Deflate(std::string& data, int level = 6) {
  // compressBound is the worst case for this length, so the buffer is large enough; compress2 then
  // sets size to the bytes really written.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level) != Z_OK)
    return false;
  packed.resize(size);
  data = std::move(packed);
  return true;
}

// A PDF string literal of printable ASCII.
std::string Literal(std::string_view text) {
  std::string s = "(";
  for (char c : text) {
    c = Printable(c);
    // An unescaped lone parenthesis would upset the literal's nesting, so a(b becomes (a\(b).
    if (c == '(' || c == ')' || c == '\\') s += '\\';
    s += c;
  }
  return s + ")";
}

}  // namespace

double PdfWriter::TextWidth(std::string_view text, double size) {
  double w = 0;
  // Two digits at 10 points take 2 × 556 × 10 / 1000 = 11.12 points.
  for (char c : text) w += kWidths[Printable(c) - 32];
  return w * size / 1000;
}

std::string PdfWriter::Number(double v) {
  // Whole hundredths of a point, finer than any printer, written without the locale.
  if (!std::isfinite(v)) return "0";
  // 12.5 gives 1250; -0.004 rounds to 0 and so gets no minus sign.
  const long long h = std::llround(v * 100);
  const unsigned long long a = static_cast<unsigned long long>(h < 0 ? -h : h);
  std::string s;
  if (h < 0) s += '-';
  s += std::to_string(a / 100);
  // 0.05 leaves f = 5, which needs its leading zero; 12.5 leaves 50, whose last zero is dropped.
  if (const unsigned long long f = a % 100; f != 0) {
    s += '.';
    s += static_cast<char>('0' + f / 10);
    if (f % 10 != 0) s += static_cast<char>('0' + f % 10);
  }
  return s;
}

void PdfWriter::Num(double v) {
  out() += Number(v);
  out() += ' ';
}

void PdfWriter::BeginPage(double width, double height) {
  // Must come before the push, since out() means the last page.
  EndPage();
  pages_.push_back({width, height, {}, false, false, {}});
  // Each PDF page starts with a fresh graphics state. RgbKey is at most 0xFFFFFF, so UINT32_MAX
  // matches no colour and the first use is written.
  fill_ = stroke_ = UINT32_MAX;
  lineWidth_ = -1;
}

void PdfWriter::EndText() {
  // Path operators may not stand between BT and ET, so the shapes call this first.
  if (!inText_) return;
  out() += "ET\n";
  inText_ = false;
}

void PdfWriter::EndPage() {
  // The closed flag keeps a page from being packed twice, as BeginPage and Finish both come here.
  if (pages_.empty() || pages_.back().closed) return;
  EndText();
  // Kept as it is when zlib cannot pack it.
  pages_.back().deflated = Deflate(pages_.back().content);
  pages_.back().closed = true;
}

void PdfWriter::SetFill(Color32 c) {
  if (RgbKey(c) == fill_) return;
  fill_ = RgbKey(c);
  // Channels go from 0..255 to 0..1: 40 is written as 0.16.
  Num(c.r / 255.0), Num(c.g / 255.0), Num(c.b / 255.0);
  out() += "rg\n";
}

void PdfWriter::SetStroke(Color32 c, double lineWidth) {
  if (RgbKey(c) != stroke_) {
    stroke_ = RgbKey(c);
    Num(c.r / 255.0), Num(c.g / 255.0), Num(c.b / 255.0);
    out() += "RG\n";
  }
  if (lineWidth != lineWidth_) {
    lineWidth_ = lineWidth;
    Num(lineWidth);
    out() += "w\n";
  }
}

void PdfWriter::FillRect(double x, double y, double w, double h, Color32 color) {
  if (pages_.empty()) return;
  EndText();
  SetFill(color);
  Num(x), Num(y), Num(w), Num(h);
  out() += "re f\n";
}

void PdfWriter::StrokeRect(double x, double y, double w, double h, double lineWidth, Color32 color) {
  if (pages_.empty()) return;
  EndText();
  SetStroke(color, lineWidth);
  Num(x), Num(y), Num(w), Num(h);
  out() += "re S\n";
}

void PdfWriter::Line(double x0, double y0, double x1, double y1, double lineWidth, Color32 color) {
  if (pages_.empty()) return;
  EndText();
  SetStroke(color, lineWidth);
  Num(x0), Num(y0);
  out() += "m ";
  Num(x1), Num(y1);
  out() += "l S\n";
}

void PdfWriter::Text(double x, double y, double size, std::string_view text, Color32 color) {
  if (pages_.empty() || text.empty()) return;
  // The colour goes before BT: a text object may not hold a colour change in some
  // old readers' eyes, and a run of numbers in one colour shares one object anyway.
  if (RgbKey(color) != fill_) {
    EndText();
    SetFill(color);
  }
  if (!inText_) {
    out() += "BT\n";
    inText_ = true;
    // No real size is -1, so each text object sets its font anew, as the first one on a page must.
    textSize_ = -1;
  }
  if (size != textSize_) {
    textSize_ = size;
    out() += "/F1 ";
    Num(size);
    out() += "Tf\n";
  }
  out() += "1 0 0 1 ";
  Num(x), Num(y);
  out() += "Tm " + Literal(text) + " Tj\n";
}

void PdfWriter::Image(double x, double y, double w, double h, int width, int height, std::span<const uint8_t> rgb) {
  // A 2 × 2 picture must bring exactly 12 bytes; on a mismatch nothing is drawn.
  if (pages_.empty() || width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return;
  EndText();
  Picture p{width, height, std::string(rgb.begin(), rgb.end()), false};
  // The fastest level: a picture's pixels deflate well at any, and at the default a
  // 512² picture of many colours held the browser's frame (no threads there).
  p.deflated = Deflate(p.data, Z_BEST_SPEED);
  // Before the push, the list's size is the new picture's index; Finish builds the same /Im name
  // from it.
  pages_.back().images.push_back(images_.size());
  const std::string name = "/Im" + std::to_string(images_.size());
  images_.push_back(std::move(p));
  // cm stretches the unit square an image fills to w × h at (x, y); q and Q keep that scale from
  // later drawing.
  out() += "q ";
  Num(w);
  out() += "0 0 ";
  Num(h), Num(x), Num(y);
  out() += "cm " + name + " Do Q\n";
}

std::vector<uint8_t> PdfWriter::Finish(std::string_view title) {
  EndPage();
  // Objects: 1 catalog, 2 page tree, 3 font, 4 information, then each page and its
  // content, then the images.
  const size_t firstPage = 5, firstImage = firstPage + 2 * pages_.size();
  // With two pages and one image, the pages are objects 5 and 7, their contents 6 and 8 and the
  // image 9; count is 10, object 0 included.
  const size_t count = firstImage + images_.size();
  std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets(count, 0);
  auto object = [&](size_t number, const std::string& body) {
    // The cross-reference table must point at the object's number, so the offset is noted before
    // the text is added.
    offsets[number] = file.size();
    file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  auto stream = [&](size_t number, std::string dict, const std::string& data, bool compressed) {
    // The filter is named only if packing worked; Length counts the bytes as stored either way.
    if (compressed) dict += " /Filter /FlateDecode";
    offsets[number] = file.size();
    file += std::to_string(number) + " 0 obj\n<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n";
    file += data;
    file += "\nendstream\nendobj\n";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < pages_.size(); ++i) kids += std::to_string(firstPage + 2 * i) + " 0 R ";
  object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
  object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  object(4, "<< /Title " + Literal(title) + " /Producer (Tesserae) >>");
  for (size_t i = 0; i < pages_.size(); ++i) {
    Page& p = pages_[i];
    std::string xobjects;
    for (size_t im : p.images) xobjects += "/Im" + std::to_string(im) + " " + std::to_string(firstImage + im) + " 0 R ";
    const std::string box = "[ 0 0 " + Number(p.width) + " " + Number(p.height) + " ]";
    object(firstPage + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Resources << /Font << /F1 3 0 R >>" +
                                  (xobjects.empty() ? "" : " /XObject << " + xobjects + ">>") + " >> /Contents " +
                                  std::to_string(firstPage + 2 * i + 1) + " 0 R >>");
    stream(firstPage + 2 * i + 1, "", p.content, p.deflated);
    // Frees the page's memory once it is in the file; clear would keep the capacity.
    std::string().swap(p.content);
  }
  for (size_t i = 0; i < images_.size(); ++i) {
    const Picture& im = images_[i];
    stream(firstImage + i,
           "/Type /XObject /Subtype /Image /Width " + std::to_string(im.width) + " /Height " +
               std::to_string(im.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
           im.data, im.deflated);
  }
  const size_t xref = file.size();
  file += "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
  for (size_t i = 1; i < count; ++i) {
    char line[24];
    // A cross-reference entry must be exactly 20 bytes, which the space before the line end makes
    // up.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i]);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  pages_.clear();
  images_.clear();
  return {file.begin(), file.end()};
}

}  // namespace tesserae
