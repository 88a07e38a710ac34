// Colour arithmetic of the importer, in integers so a puzzle comes out the same on
// every platform: sRGB bytes to linear light through a fixed table (no pow), and
// linear light to OKLab in fixed point with a table for the cube root (no cbrt).
//
// Linear light is 0 … 65535 a channel. OKLab is scaled by kLabScale (1.0 = 16384), so
// a ΔE of 0.01 in OKLab is about 164 units; DistanceSquared is the square of that ΔE.
// DeltaE76 (CIELAB, floating point, the C library's pow) is for measuring a result in
// tests, tools and docs, never for making one.
#pragma once
#include <array>
#include <cstdint>

#include "engine/math.h"

namespace tesserae {

struct LinearRgb {
  int32_t r = 0, g = 0, b = 0;  // 0 … 65535
  constexpr bool operator==(const LinearRgb&) const = default;
};

struct OkLab {
  int32_t L = 0, a = 0, b = 0;  // scaled by ColorScience::kLabScale
  constexpr bool operator==(const OkLab&) const = default;
};

// round(65535 × linear(i / 255)), the sRGB curve, for i = 0 … 255.
extern const std::array<uint16_t, 256> kSrgbToLinear;

class ColorScience {
 public:
  static constexpr int32_t kLabScale = 16384;

  // sRGB byte to linear light, and back (rounded in sRGB: the byte whose half-way
  // points bracket the value).
  static int32_t ToLinear(uint8_t srgb) { return kSrgbToLinear[srgb]; }
  static uint8_t ToSrgb(int32_t linear);
  static LinearRgb ToLinear(Color32 c) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)}; }
  static Color32 ToSrgb(LinearRgb c) { return {ToSrgb(c.r), ToSrgb(c.g), ToSrgb(c.b), 255}; }

  static OkLab ToOkLab(LinearRgb c);
  static OkLab ToOkLab(Color32 c) { return ToOkLab(ToLinear(c)); }
  static int64_t DistanceSquared(OkLab x, OkLab y) {
    const int64_t dL = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
    return dL * dL + da * da + db * db;
  }
  // A ΔE in OKLab (0.01 is a just-visible step) as the squared distance it bounds.
  static constexpr int64_t SquaredFromDeltaE(double deltaE) {
    const auto d = static_cast<int64_t>(deltaE * kLabScale + 0.5);
    return d * d;
  }

  // CIE76 ΔE between two sRGB colours (D65), for measuring only.
  static double DeltaE76(Color32 x, Color32 y);
};

}  // namespace tesserae
