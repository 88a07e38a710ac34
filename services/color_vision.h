// How a palette looks to a player who sees colour differently, and which of its colours
// that player could mistake for one another. Simulation uses the full-severity matrices
// of Machado, Oliveira and Fernandes (2009) in linear light; monochrome keeps relative
// luminance only.
#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.h"

namespace tesserae {

enum class ColorVisionMode { Normal, Protan, Deutan, Tritan, Monochrome };

class ColorVision {
 public:
  // Two colours closer than this (CIE76 ΔE) once simulated are "confusable".
  static constexpr float kConfusableDeltaE = 10.0f;
  static constexpr ColorVisionMode kModes[] = {ColorVisionMode::Normal, ColorVisionMode::Protan,
                                               ColorVisionMode::Deutan, ColorVisionMode::Tritan,
                                               ColorVisionMode::Monochrome};

  // The setting: a mode's name under "color_vision"; missing or unknown is "Normal".
  static constexpr const char* prefKey = "color_vision";
  static ColorVisionMode Setting();

  // "Normal", "Protan", "Deutan", "Tritan", "Monochrome": the setting's values.
  static std::string_view Name(ColorVisionMode mode);
  static std::optional<ColorVisionMode> FromName(std::string_view name);

  // The colour as the mode sees it (sRGB in and out, alpha kept).
  static Color Simulate(Color c, ColorVisionMode mode);
  // Every pair (i < j) of colours under kConfusableDeltaE of each other once simulated.
  static std::vector<std::pair<int, int>> ConfusablePairs(std::span<const Color> colors, ColorVisionMode mode);
  // For each colour, whether it is in any confusable pair.
  static std::vector<bool> Confusable(std::span<const Color> colors, ColorVisionMode mode);
};

}  // namespace tesserae
