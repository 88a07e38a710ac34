/*
 * Turns sRGB colours into linear light, and from there into luminance or Lab coordinates in which
 * plain distance stands for visible difference. SimilarOnPage converts the whole list once, then
 * compares pairs within each page.
 */
#include "services/color_metrics.h"

#include <algorithm>
#include <cmath>

namespace tesserae {

namespace {

float Linear(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float LabF(float t) {
  constexpr float d = 6.0f / 29.0f;
  // The straight part replaces the cube root near zero, where its slope grows without limit. Black
  // gives 4/29, so L comes out as 116 × 4/29 - 16 = 0.
  return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0f / 29.0f;
}

}  // namespace

float ColorMetrics::RelativeLuminance(Color c) {
  return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float ColorMetrics::ContrastRatio(Color a, Color b) {
  float la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Lab ColorMetrics::ToLab(Color c) {
  float r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
  // sRGB to XYZ, then relative to the D65 white.
  float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
  // These weights add up to 1, so y needs no division by the white point.
  float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
  float fx = LabF(x), fy = LabF(y), fz = LabF(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

float ColorMetrics::DeltaE(Color a, Color b) {
  Lab p = ToLab(a), q = ToLab(b);
  return std::sqrt((p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

std::vector<bool> ColorMetrics::SimilarOnPage(std::span<const Color> colors, int perPage) {
  std::vector<bool> similar(colors.size(), false);
  // Zero or less puts the whole list on one page.
  if (perPage <= 0) perPage = static_cast<int>(std::max<size_t>(colors.size(), 1));
  std::vector<Lab> lab(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) lab[i] = ToLab(colors[i]);
  for (size_t start = 0; start < colors.size(); start += static_cast<size_t>(perPage)) {
    // The last page may be short: 10 colours at 4 a page give 0-3, 4-7 and 8-9.
    size_t end = std::min(colors.size(), start + static_cast<size_t>(perPage));
    for (size_t i = start; i < end; ++i)
      for (size_t j = i + 1; j < end; ++j) {
        float dL = lab[i].L - lab[j].L, da = lab[i].a - lab[j].a, db = lab[i].b - lab[j].b;
        // Comparing squares saves a root per pair; a distance of exactly kSimilarDeltaE does not
        // count.
        if (dL * dL + da * da + db * db < kSimilarDeltaE * kSimilarDeltaE) similar[i] = similar[j] = true;
      }
  }
  return similar;
}

}  // namespace tesserae
