#include "board/highlight_style.h"

#include <algorithm>

#include "services/color_metrics.h"

namespace tesserae {

namespace {

ColorVisionMode gVision = ColorVisionMode::Normal;

struct Tints {
  Color dark, light;
};
Tints TintsOf(ColorVisionMode mode) {
  switch (mode) {
    case ColorVisionMode::Tritan:
      return {{0.62f, 0.08f, 0.24f, 1}, {1.0f, 0.84f, 0.88f, 1}};
    case ColorVisionMode::Monochrome:
      return {{0.12f, 0.12f, 0.12f, 1}, {1, 1, 1, 1}};
    default:
      return {{0.08f, 0.22f, 0.62f, 1}, {0.80f, 0.90f, 1.0f, 1}};
  }
}
constexpr float kLeastTint = 0.35f;  // enough blue to read as a highlight on any grey

// The least contrast of `c` against any of `around`.
float LeastContrast(Color c, std::span<const Color> around) {
  float least = 21;
  for (Color a : around) least = std::min(least, ColorMetrics::ContrastRatio(a, c));
  return least;
}

// The least blend from `from` toward `to` (at least `least`) whose contrast against
// every colour of `around` reaches kMinContrast; `to` itself when none does.
Color Push(Color from, Color to, std::span<const Color> around, float least) {
  auto enough = [&](float t) {
    return LeastContrast(Color::Lerp(from, to, t), around) >= HighlightStyle::kMinContrast;
  };
  float lo = least, hi = 1;
  if (enough(lo)) return Color::Lerp(from, to, lo);
  for (int i = 0; i < 12; ++i) {
    float mid = (lo + hi) / 2;
    if (enough(mid))
      hi = mid;
    else
      lo = mid;
  }
  return Color::Lerp(from, to, hi);
}

// The end that can stand furthest from `c`.
Color FarEnd(Color c, Color dark, Color light) {
  return ColorMetrics::ContrastRatio(c, dark) >= ColorMetrics::ContrastRatio(c, light) ? dark : light;
}

}  // namespace

void HighlightStyle::SetVision(ColorVisionMode mode) { gVision = mode; }
ColorVisionMode HighlightStyle::vision() { return gVision; }

Color HighlightStyle::For(Color unpainted) {
  unpainted.a = 1;
  const Tints t = TintsOf(gVision);
  return Push(unpainted, FarEnd(unpainted, t.dark, t.light), std::span(&unpainted, 1), kLeastTint);
}

Color HighlightStyle::ErrorFor(Color wrong, Color unpainted) {
  unpainted.a = 1;
  return ErrorFor(wrong, std::span(&unpainted, 1));
}

Color HighlightStyle::ErrorFor(Color wrong, std::span<const Color> around) {
  wrong.a = 1;
  if (LeastContrast(wrong, around) >= kMinContrast) return wrong;
  // Toward whichever of black and white stands further from everything around.
  const Color black = Color::Black(), white = Color::White();
  const Color end = LeastContrast(black, around) >= LeastContrast(white, around) ? black : white;
  return Push(wrong, end, around, 0);
}

void HighlightStyle::Table::Build(float zoom) {
  const Color white = Color::White();
  for (int l = 0; l < kLevels; ++l) {
    float g = static_cast<float>(l) / (kLevels - 1);
    entries_[static_cast<size_t>(l)] = For(Color::Lerp({g, g, g, 1}, white, zoom));
  }
}

}  // namespace tesserae
