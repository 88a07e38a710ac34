/*
 * Measures text line by line, through the world's font metrics when the component has an object
 * and metrics exist, and otherwise by a fixed fallback.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <string_view>

#include "engine/font_metrics.h"
#include "engine/world.h"

namespace tesserae {

namespace {
template <class F>
void ForEachLine(const std::string& text, F&& f) {
  std::string_view rest = text;
  for (;;) {
    // Text ending in a newline yields a last empty line, so "a\n" gives two calls, which agrees
    // with lineCount.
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

float Text::LineHeight() const {
  FontMetrics* metrics = gameObject() ? world().services.fontMetrics : nullptr;
  // Without metrics, fontSize 40 and lineSpacing 1 give 48 units, so three lines are 144 high.
  return (metrics ? metrics->LineHeight(fontSize) : fontSize * 1.2f) * lineSpacing;
}

float Text::preferredHeight() const { return lineCount() * LineHeight(); }

}  // namespace tesserae
