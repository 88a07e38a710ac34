#include "board/highlight_style.h"

#include "services/color_metrics.h"

namespace tesserae {

namespace {

constexpr Color kDarkTint{0.08f, 0.22f, 0.62f, 1};
constexpr Color kLightTint{0.80f, 0.90f, 1.0f, 1};
constexpr float kLeastTint = 0.35f;  // enough blue to read as a highlight on any grey

// The least blend from `from` toward `to` (at least `least`) whose contrast against
// `against` reaches kMinContrast; `to` itself when none does.
Color Push(Color from, Color to, Color against, float least) {
  auto enough = [&](float t) {
    return ColorMetrics::ContrastRatio(against, Color::Lerp(from, to, t)) >= HighlightStyle::kMinContrast;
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

Color HighlightStyle::For(Color unpainted) {
  unpainted.a = 1;
  return Push(unpainted, FarEnd(unpainted, kDarkTint, kLightTint), unpainted, kLeastTint);
}

Color HighlightStyle::ErrorFor(Color wrong, Color unpainted) {
  wrong.a = 1;
  unpainted.a = 1;
  if (ColorMetrics::ContrastRatio(wrong, unpainted) >= kMinContrast) return wrong;
  return Push(wrong, FarEnd(unpainted, Color::Black(), Color::White()), unpainted, 0);
}

void HighlightStyle::Table::Build(float zoom) {
  const Color white = Color::White();
  for (int l = 0; l < kLevels; ++l) {
    float g = static_cast<float>(l) / (kLevels - 1);
    entries_[static_cast<size_t>(l)] = For(Color::Lerp({g, g, g, 1}, white, zoom));
  }
}

}  // namespace tesserae
