/*
 * Maps colours to how a mode shows them and compares the results in Lab. Simulate decodes sRGB to
 * linear light, applies one mode's weights and encodes back; ConfusablePairs runs it over a
 * palette before measuring distances, and Confusable folds the pairs into flags. Names tie the
 * modes to the stored preference, the one piece of outside state read here.
 */
#include "services/color_vision.h"

#include <algorithm>
#include <cmath>

#include "engine/player_prefs.h"
#include "services/color_metrics.h"

namespace tesserae {

namespace {

float ToLinear(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Clamping comes first because a matrix can leave the 0 to 1 range: pure green under kProtan gives
// red 1.052583, shown as 1, and blue -0.048116, shown as 0.
float ToSrgb(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}

using Matrix = float[3][3];

// Severity 1.0 of each deficiency.
constexpr Matrix kProtan = {
    {0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f}};
// In all three matrices each row sums to about 1, so greys stay grey.
constexpr Matrix kDeutan = {
    {0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f}};
constexpr Matrix kTritan = {
    {1.255528f, -0.076749f, -0.178779f}, {-0.078411f, 0.930809f, 0.147602f}, {0.004733f, 0.691367f, 0.303900f}};

}  // namespace

std::string_view ColorVision::Name(ColorVisionMode mode) {
  switch (mode) {
    case ColorVisionMode::Normal:
      return "Normal";
    case ColorVisionMode::Protan:
      return "Protan";
    case ColorVisionMode::Deutan:
      return "Deutan";
    case ColorVisionMode::Tritan:
      return "Tritan";
    case ColorVisionMode::Monochrome:
      return "Monochrome";
  }
  return "Normal";
}

ColorVisionMode ColorVision::Setting() {
  // The match is exact, so a stored "protan" in lower case falls back to Normal.
  return FromName(PlayerPrefs::GetString(prefKey, "Normal")).value_or(ColorVisionMode::Normal);
}

std::optional<ColorVisionMode> ColorVision::FromName(std::string_view name) {
  for (ColorVisionMode mode : kModes)
    if (Name(mode) == name) return mode;
  return std::nullopt;
}

Color ColorVision::Simulate(Color c, ColorVisionMode mode) {
  if (mode == ColorVisionMode::Normal) return c;
  const float lin[3] = {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)};
  if (mode == ColorVisionMode::Monochrome) {
    float y = ToSrgb(0.2126f * lin[0] + 0.7152f * lin[1] + 0.0722f * lin[2]);
    return {y, y, y, c.a};
  }
  const Matrix& m = mode == ColorVisionMode::Protan ? kProtan : mode == ColorVisionMode::Deutan ? kDeutan : kTritan;
  float out[3];
  for (int row = 0; row < 3; ++row) out[row] = ToSrgb(m[row][0] * lin[0] + m[row][1] * lin[1] + m[row][2] * lin[2]);
  return {out[0], out[1], out[2], c.a};
}

std::vector<std::pair<int, int>> ColorVision::ConfusablePairs(std::span<const Color> colors, ColorVisionMode mode) {
  std::vector<Lab> lab(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) lab[i] = ColorMetrics::ToLab(Simulate(colors[i], mode));
  std::vector<std::pair<int, int>> pairs;
  for (size_t i = 0; i < lab.size(); ++i)
    for (size_t j = i + 1; j < lab.size(); ++j) {
      float dL = lab[i].L - lab[j].L, da = lab[i].a - lab[j].a, db = lab[i].b - lab[j].b;
      // Squares are compared to spare a root: differences of 6, 8 and 0 give 100, which is not
      // under 100, so a distance of exactly 10 is no pair. Equal colours are at 0 and do pair up.
      if (dL * dL + da * da + db * db < kConfusableDeltaE * kConfusableDeltaE)
        pairs.emplace_back(static_cast<int>(i), static_cast<int>(j));
    }
  return pairs;
}

std::vector<bool> ColorVision::Confusable(std::span<const Color> colors, ColorVisionMode mode) {
  std::vector<bool> confusable(colors.size(), false);
  for (auto [i, j] : ConfusablePairs(colors, mode)) confusable[i] = confusable[j] = true;
  return confusable;
}

}  // namespace tesserae
