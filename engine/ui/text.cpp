/*
 * Measures text and fits it to its rect. Fit tries FitAt at ever smaller sizes, which wraps the
 * text and measures the lines, and cuts lines with an ellipsis only when the floor size is still
 * too big. Results are cached under a key of the inputs, so repeated calls with the same inputs do
 * no measuring. Widths and line heights come from the backend's metrics, or from a fixed estimate
 * when there are none.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/font_metrics.h"
#include "engine/world.h"

namespace tesserae {

namespace {
// Calls f at least once, even for empty text, and a trailing newline yields a last empty line:
// "a\n" gives "a" and "".
template <class F>
void ForEachLine(const std::string& text, F&& f) {
  std::string_view rest = text;
  for (;;) {
    size_t nl = rest.find('\n');
    f(rest.substr(0, nl));
    if (nl == std::string_view::npos) return;
    rest.remove_prefix(nl + 1);
  }
}
}  // namespace

float Text::preferredWidth() const {
  if (text.empty()) return 0;
  FontMetrics* metrics = gameObject() ? world().services.fontMetrics : nullptr;
  float widest = 0;
  ForEachLine(text, [&](std::string_view line) {
    float w = metrics ? metrics->MeasureWidth(line, fontSize) : FixedAdvanceWidth(line, fontSize);
    widest = std::max(widest, w);
  });
  return widest;
}

int Text::lineCount() const {
  if (text.empty()) return 0;
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

float Text::MeasureWidth(std::string_view line, float size) const {
  FontMetrics* metrics = gameObject() ? world().services.fontMetrics : nullptr;
  return metrics ? metrics->MeasureWidth(line, size) : FixedAdvanceWidth(line, size);
}

float Text::LineHeightAt(float size) const {
  FontMetrics* metrics = gameObject() ? world().services.fontMetrics : nullptr;
  // Without metrics a line is 1.2 times the size, so 40 gives 48 before lineSpacing.
  return (metrics ? metrics->LineHeight(size) : size * 1.2f) * lineSpacing;
}

float Text::LineHeight() const { return LineHeightAt(fontSize); }

float Text::preferredHeight() const { return lineCount() * LineHeight(); }

namespace {
constexpr float kSlack = 0.5f;  // canvas units of rounding a measure may be off by
constexpr std::string_view kEllipsis = "\u2026";

// The start of the last UTF-8 code point of s.
size_t LastCodePoint(std::string_view s) {
  // Continuation bytes have the form 10xxxxxx; stepping back over them finds the lead byte, so
  // cutting there never leaves half a character. For "aé", three bytes, the result is 1.
  size_t i = s.size();
  while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
  return i > 0 ? i - 1 : 0;
}
}  // namespace

Text::Fitted Text::FitAt(float size, float boxWidth) const {
  Fitted f;
  f.fontSize = size;
  ForEachLine(text, [&](std::string_view paragraph) {
    if (!wrap) {
      f.lines.emplace_back(paragraph);
      return;
    }
    // Greedy: as many words a line as fit; a word wider than the box gets a line alone.
    std::string line;
    size_t from = 0;
    // The <= lets a trailing space produce a final empty word, which keeps that space in the line.
    while (from <= paragraph.size()) {
      size_t space = paragraph.find(' ', from);
      std::string_view word = paragraph.substr(from, space == std::string_view::npos ? space : space - from);
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      // An empty line takes its word unmeasured; otherwise a word wider than the box would push an
      // empty line out first. It also drops leading spaces.
      if (line.empty() || MeasureWidth(candidate, size) <= boxWidth + kSlack) {
        line = std::move(candidate);
      } else {
        f.lines.push_back(std::move(line));
        line = std::string(word);
      }
      if (space == std::string_view::npos) break;
      from = space + 1;
    }
    f.lines.push_back(std::move(line));
  });
  f.wrapped = static_cast<int>(f.lines.size()) > lineCount();
  for (const std::string& l : f.lines) f.width = std::max(f.width, MeasureWidth(l, size));
  f.height = static_cast<float>(f.lines.size()) * LineHeightAt(size);
  return f;
}

// The returned reference is to the cached result, which a later call overwrites when an input has
// changed.
const Text::Fitted& Text::Fit() const {
  Rect r = transform().rect();
  float floor = minFontSize > 0 ? minFontSize : fontSize * 0.6f;
  if (gameObject()) {
    // Never below the CSS floor on screen, whatever the canvas scale.
    const float scale = std::fabs(transform().lossyScale().y);
    const float ratio = world().screen.pixelRatio;
    // Converts CSS pixels to canvas units: a pixel ratio of 2 and a scale of 0.5 give 10 * 2 / 0.5
    // = 40.
    if (scale > 0 && ratio > 0) floor = std::max(floor, kMinCssPixels * ratio / scale);
  }
  // Text already smaller than the floor keeps its own size rather than being enlarged.
  floor = std::min(floor, fontSize);
  // The floor carries the effect of screen scale and pixel ratio, so a change there that moves it
  // causes a refit.
  FitKey key{text, fontSize, r.width, r.height, floor, lineSpacing, fitToRect, wrap};
  if (fittedOnce_ && key == fitKey_) return fitted_;
  fittedOnce_ = true;
  fitKey_ = std::move(key);

  const bool box = fitToRect && r.width > 0 && r.height > 0 && !text.empty();
  if (!box) {
    Fitted f;
    f.fontSize = fontSize;
    ForEachLine(text, [&](std::string_view l) { f.lines.emplace_back(l); });
    // ForEachLine reports one empty line here, while lineCount says 0.
    if (text.empty()) f.lines.clear();
    f.width = preferredWidth();
    f.height = preferredHeight();
    fitted_ = std::move(f);
    return fitted_;
  }
  auto inside = [&](const Fitted& f) { return f.width <= r.width + kSlack && f.height <= r.height + kSlack; };
  // Wrapped at the full size, then a step of 5 % at a time down to the floor.
  for (float size = fontSize;; size = std::max(floor, size * 0.95f)) {
    // Wrapped afresh at this size, as smaller words may need fewer lines.
    Fitted f = FitAt(size, r.width);
    f.shrunk = size < fontSize;
    if (inside(f)) {
      fitted_ = std::move(f);
      return fitted_;
    }
    // The step is clamped to the floor, so the floor itself is tried before giving up.
    if (size <= floor) break;
  }
  // The last resort at the floor: as many lines as the height holds, each cut to the
  // width, the last one marked if lines were left out.
  Fitted f = FitAt(floor, r.width);
  f.shrunk = floor < fontSize;
  f.fits = false;
  f.ellipsis = true;
  // At least one row, however low the box. A height of 100 with lines of 28.8 holds 100.5 / 28.8,
  // cut to 3.
  const size_t rows = std::max<size_t>(1, static_cast<size_t>((r.height + kSlack) / LineHeightAt(floor)));
  const bool cutRows = f.lines.size() > rows;
  if (cutRows) f.lines.resize(rows);
  for (size_t i = 0; i < f.lines.size(); ++i) {
    std::string& l = f.lines[i];
    // When rows were dropped, the last one kept is marked even if it fits. The trimming below
    // measures with the ellipsis included and may remove the whole line, leaving the ellipsis
    // alone.
    const bool mark = cutRows && i + 1 == f.lines.size();
    if (!mark && MeasureWidth(l, floor) <= r.width + kSlack) continue;
    while (!l.empty() && MeasureWidth(l + std::string(kEllipsis), floor) > r.width + kSlack) l.resize(LastCodePoint(l));
    while (!l.empty() && l.back() == ' ') l.pop_back();
    l += kEllipsis;
  }
  f.width = 0;
  for (const std::string& l : f.lines) f.width = std::max(f.width, MeasureWidth(l, floor));
  f.height = static_cast<float>(f.lines.size()) * LineHeightAt(floor);
  fitted_ = std::move(f);
  return fitted_;
}

}  // namespace tesserae
