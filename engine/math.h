// Small value types shared by the whole engine. Units: world units for scene
// positions, canvas units for UI, screen pixels (origin bottom-left) for input.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tesserae {

// Plain value types with component-wise arithmetic, and the float helpers that go with them.
// Operators return new values and nothing here keeps state. Color may leave the range 0 to 1
// midway, as after a sum or LerpUnclamped, and Color32::From clamps it on the way to bytes.
// Equality on the float types is exact, so values that went through rounding are better compared
// with Approximately.
struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // Scales each axis by its own factor; this is neither a dot nor a cross product.
  constexpr Vec3 operator*(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  static Vec3 One() { return {1, 1, 1}; }
  // Unlike the float and Color versions of Lerp, t is not clamped: 1.5 goes half the distance past
  // b.
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

// Four floats from 0 to 1.
struct Color {
  float r = 0, g = 0, b = 0, a = 0;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  // Alpha is scaled along with the colour channels.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // Unclamped, component by component.
  static constexpr Color LerpUnclamped(Color a, Color b, float t) { return a + (b - a) * t; }
  static Color Lerp(Color a, Color b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
  // The usual luma weights for red, green and blue. They add up to 1, so white gives 1, and alpha
  // is ignored. Pure green gives 0.587 and is not dark; pure red gives 0.299 and is.
  float Brightness() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  bool IsDark() const { return Brightness() < 0.5f; }
};

// One unsigned byte a channel, in memory order r, g, b, a.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Color32&) const = default;
  static Color32 From(Color c) {
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
  }
  constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  // The four bytes as one key, red lowest: equal keys, equal colours.
  constexpr uint32_t Packed() const { return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the minimum corner
  constexpr bool operator==(const Rect&) const = default;
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
  // The minimum edges are inside and the maximum edges outside, so a point on the border between
  // two adjoining rects belongs to just one of them.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  // Strict comparisons: rects that only share an edge, such as 0 to 10 and 10 to 20, don't
  // overlap.
  constexpr bool Overlaps(const Rect& o) const { return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax(); }
};

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Equal within a relative 1e-6 or 8 × the smallest positive float, as a game engine's
// "approximately" compares.
inline bool Approximately(float a, float b) {
  // For 1000 and 1000.0005 the tolerance is about 0.001, so they match. The comparison is strict,
  // so without the fixed floor 0 would not equal 0.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8 * 1.17549435e-38f);
}

}  // namespace tesserae
