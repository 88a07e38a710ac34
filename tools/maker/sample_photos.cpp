/*
 * Draws three test pictures in code, so no image files are needed. Portrait and Landscape each
 * give Draw a function from a position to a colour; it paints back to front, each later shape
 * overwriting c, so the order of the tests decides what covers what. Draw adds noise from a fixed
 * seed, which makes a build's pictures the same on every run. Sprite skips Draw and enlarges a
 * character map without noise, keeping transparent pixels. Both ways store the bottom row first.
 */
#include "tools/maker/sample_photos.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/texture.h"

namespace tesserae {

namespace {

// Channels run from 0 to 255 but stay fractional until Draw rounds them.
struct Rgb {
  float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Eases from 0 at edge0 to 1 at edge1, flat at both ends: a quarter of the way gives 0.0625 * 2.5,
// about 0.16, and halfway gives 0.5. The edges must differ, or the division is by zero.
float Smooth(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Pixels drawn top row first by `shade(u, v)` (u across, v down, both 0 … 1), then
// stored bottom row first with noise of ±noise a channel.
template <typename Shade>
std::shared_ptr<Texture> Draw(int width, int height, int noise, uint32_t seed, Shade shade) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  std::vector<Color32> pixels(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    // Half a pixel is added to sample at pixel centres, so u and v never quite reach 0 or 1.
    const float v = (row + 0.5f) / height;
    for (int x = 0; x < width; ++x) {
      const Rgb c = shade((x + 0.5f) / width, v);
      auto ch = [&](float f) {
        // Clamped after the noise and before the narrowing: 255 with a noise of 4 stays 255, where
        // a bare cast of 259 would wrap to 3.
        return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(f)) + jitter(rng), 0, 255));
      };
      // Braces evaluate left to right, so the noise is drawn for red, green and blue in a fixed
      // order. The top row, 0, lands in the last stored row.
      pixels[static_cast<size_t>(height - 1 - row) * width + x] = {ch(c.r), ch(c.g), ch(c.b), 255};
    }
  }
  return Texture::FromPixels(width, height, std::move(pixels));
}

}  // namespace

std::shared_ptr<Texture> SamplePhotos::Portrait() {
  // Scaling u by 0.75 gives x and y the same unit, the picture's height, so equal distances look
  // equal and the irises come out round.
  const float aspect = 900.0f / 1200.0f;
  return Draw(900, 1200, 4, 21, [aspect](float u, float v) {
    const float x = (u - 0.5f) * aspect, y = v - 0.52f;
    // A studio backdrop, lighter behind the head.
    Rgb c = Mix({70, 96, 120}, {150, 170, 185}, 1 - std::hypot(x, y) * 1.6f);
    // Shoulders.
    if (v > 0.84f - 0.1f * std::cos(x * 4)) c = Mix({140, 40, 50}, {90, 20, 30}, (v - 0.8f) * 4);
    // Neck and head, lit from the upper left.
    const float neck = std::abs(x) < 0.085f && v > 0.66f ? 1.0f : 0.0f;
    // Below 1 inside an ellipse 0.20 wide and 0.27 high from its centre; the hair reaches a little
    // further, to 1.08.
    const float head = std::hypot(x / 0.20f, y / 0.27f);
    // The shade deepens to the right and downwards: at y = 0 the mix is about 0.02 at x = -0.15
    // and about 0.89 at x = 0.2.
    const Rgb skin = Mix({238, 196, 168}, {176, 122, 96}, Smooth(-0.1f, 1.0f, (x + 0.15f) * 2.2f + y * 0.8f));
    // Painted before the head, so the face covers the top of the neck. The fixed mix keeps it
    // darker than the face.
    if (neck > 0 && v < 0.88f) c = Mix(skin, {150, 100, 80}, 0.35f);
    if (head < 1) c = skin;
    // Hair: a cap over the top and down the sides.
    if (head < 1.08f && (y < -0.12f + 0.05f * std::cos(x * 20) || (std::abs(x) > 0.16f && y < 0.08f)))
      c = Mix({70, 45, 30}, {35, 22, 16}, (x + 0.2f) * 2.5f);
    // Eyes: white, iris, pupil and a glint.
    for (float ex : {-0.075f, 0.075f}) {
      const float d = std::hypot((x - ex) / 0.042f, (y + 0.015f) / 0.02f);
      if (d < 1) c = {235, 232, 228};
      // A true distance, unlike the flattened white: the radius of 0.018 just fits within the
      // white's half height of 0.02. Pupil and glint must follow, since each is painted over the
      // last.
      const float iris = std::hypot(x - ex, y + 0.015f);
      if (iris < 0.018f) c = {70, 110, 60};
      if (iris < 0.008f) c = {15, 15, 18};
      if (std::hypot(x - ex + 0.006f, y + 0.021f) < 0.004f) c = {255, 255, 255};
      // Brows.
      if (std::abs(y + 0.06f - 0.02f * std::abs(x - ex) * 20) < 0.008f && std::abs(x - ex) < 0.045f) c = {60, 38, 26};
    }
    // Nose shadow and lips.
    if (std::abs(x - 0.012f) < 0.012f && y > 0.02f && y < 0.09f) c = Mix(c, {150, 95, 75}, 0.5f);
    const float lips = std::hypot(x / 0.07f, (y - 0.15f) / 0.022f);
    // The gradient runs over the lips' own height: 0 at y = 0.133, 0.5 at the middle and 1 at
    // 0.167.
    if (lips < 1) c = Mix({200, 80, 90}, {150, 50, 60}, (y - 0.15f) * 30 + 0.5f);
    return c;
  });
}

std::shared_ptr<Texture> SamplePhotos::Landscape() {
  return Draw(1600, 1200, 6, 22, [](float u, float v) {
    Rgb c = Mix({95, 150, 225}, {245, 205, 160}, Smooth(0.0f, 0.55f, v));  // sky to haze
    // 1.33 is the picture's width over its height, which keeps the disc round; its radius is 0.06
    // * 1200 = 72 pixels.
    if (std::hypot((u - 0.72f) * 1.33f, v - 0.30f) < 0.06f) c = {255, 240, 190};
    // v grows downwards, so subtracting raises the ridge; it stays between 0.39 and 0.61. The near
    // hill is painted later and covers it wherever the two overlap.
    const float far = 0.50f - 0.08f * std::sin(u * 7 + 1) - 0.03f * std::sin(u * 23);
    if (v > far) c = Mix({120, 140, 170}, {95, 120, 150}, (v - far) * 6);
    const float near = 0.60f - 0.06f * std::sin(u * 4 + 3);
    if (v > near) c = Mix({90, 140, 70}, {50, 95, 45}, (v - near) * 5);
    // A row of trees on the near hill.
    const float tree = std::fmod(u * 18, 1.0f);
    // Each of the 18 slots across holds one triangle: no height at its edges, 0.045 a quarter of
    // the way in and 0.09 in the middle.
    const float top = near - 0.09f * (1 - std::abs(tree - 0.5f) * 2);
    // The second fmod leaves gaps in the row, keeping trees in the first 60% of each seventh of
    // the width. The extra 0.03 sets their feet below the ridge.
    if (v > top && v < near + 0.03f && std::fmod(u * 7, 1.0f) < 0.6f) c = Mix({30, 70, 35}, {20, 50, 25}, tree);
    // The lake, reflecting the sky with ripples.
    if (v > 0.74f) {
      // Runs from 0 to 1, with about seven waves down the lake; the inner sine bends them
      // sideways. At most a quarter of the light colour is mixed in.
      const float ripple = 0.5f + 0.5f * std::sin(v * 180 + std::sin(u * 30) * 2);
      c = Mix(Mix({70, 120, 180}, {140, 180, 220}, (v - 0.74f) * 3), {200, 220, 240}, ripple * 0.25f);
    }
    return c;
  });
}

// Each string is one row, top first, and must hold 32 characters, because columns 0 to 31 are read
// without a check.
std::shared_ptr<Texture> SamplePhotos::Sprite() {
  // A little mushroom house: '.' transparent.
  static const std::array<const char*, 32> kArt = {
      "................................", "...........KKKKKKKKKK...........", "........KKKRRRRRRRRRRKKK........",
      "......KKRRRRWWRRRRRRRRRRKK......", ".....KRRRRRWWWWRRRRRRWWRRRK.....", "....KRRRRRRWWWWRRRRRWWWWRRRK....",
      "...KRRRRRRRRWWRRRRRRWWWWRRRRK...", "...KRRWWRRRRRRRRRRRRRWWRRRRRK...", "..KRRWWWWRRRRRRRRRRRRRRRRWWRRK..",
      "..KRRWWWWRRRRRWWWRRRRRRRWWWWRK..", "..KRRRWWRRRRRWWWWWRRRRRRWWWWRK..", ".KRRRRRRRRRRRWWWWWRRRRRRRWWRRRK.",
      ".KRRRRRRRRRRRRWWWRRRRRRRRRRRRRK.", ".KDDRRRRRRRRRRRRRRRRRRRRRRRRDDK.", ".KDDDDDRRRRRRRRRRRRRRRRRRDDDDDK.",
      "..KKDDDDDDDDDDDDDDDDDDDDDDDDKK..", "....KKKKKKKKKKKKKKKKKKKKKKKK....", "......KCCCCCCCCCCCCCCCCCCK......",
      "......KCCCCCCCCCCCCCCCCCCK......", "......KCCYYYCCCCCCCCCYYYCK......", "......KCCYBYCCCCCCCCCYBYCK......",
      "......KCCYYYCCCCCCCCCYYYCK......", "......KCCCCCCCCKKKCCCCCCCK......", "......KCCCCCCCKOOOKCCCCCCK......",
      "......KSCCCCCCKOOOKCCCCCSK......", "......KSSCCCCCKOOOKCCCCSSK......", "......KSSSCCCCKOOOKCCCSSSK......",
      "....GGKKKKKKKKKKKKKKKKKKKKGG....", "..GGGGGGGGGGGGGGGGGGGGGGGGGGGG..", ".GGHGGGGHGGGGGGHGGGGGHGGGGHGGGG.",
      "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG", "................................"};
  // A character without a case of its own, '.' included, becomes fully transparent.
  auto ink = [](char k) -> Color32 {
    switch (k) {
      case 'K':
        return {40, 28, 36, 255};
      case 'R':
        return {214, 52, 60, 255};
      case 'D':
        return {150, 30, 44, 255};
      case 'W':
        return {250, 244, 236, 255};
      case 'C':
        return {240, 214, 170, 255};
      case 'S':
        return {200, 168, 128, 255};
      case 'Y':
        return {252, 214, 80, 255};
      case 'B':
        return {70, 120, 200, 255};
      case 'O':
        return {140, 84, 50, 255};
      case 'G':
        return {90, 170, 70, 255};
      case 'H':
        return {60, 120, 50, 255};
      default:
        return {0, 0, 0, 0};
    }
  };
  constexpr int kScale = 8, kSide = 32 * kScale;
  std::vector<Color32> pixels(static_cast<size_t>(kSide) * kSide);
  // Each character fills an 8 by 8 block: x = 100, y = 20 reads row 2, column 12, an 'R', and is
  // stored in row 255 - 20 = 235.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      pixels[static_cast<size_t>(kSide - 1 - y) * kSide + x] = ink(kArt[static_cast<size_t>(y / kScale)][x / kScale]);
  return Texture::FromPixels(kSide, kSide, std::move(pixels));
}

}  // namespace tesserae
