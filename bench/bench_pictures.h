// Pictures the board benchmarks open: random pixels over a seeded palette of 40
// colours, never opaque white, so every pixel is a tile and colours change at almost
// every pixel (the worst case for the scan's colour look-up).
#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/texture.h"

namespace tesserae::bench {

constexpr int kColours = 40;

inline std::shared_ptr<Texture> RandomPicture(int size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Color32> palette;
  std::uniform_int_distribution<int> channel(0, 254);
  for (int i = 0; i < kColours; ++i)
    palette.push_back({static_cast<uint8_t>(channel(rng)), static_cast<uint8_t>(channel(rng)),
                       static_cast<uint8_t>(channel(rng)), 255});
  std::uniform_int_distribution<int> pick(0, kColours - 1);
  std::vector<Color32> pixels(static_cast<size_t>(size) * size);
  for (Color32& p : pixels) p = palette[static_cast<size_t>(pick(rng))];
  return Texture::FromPixels(size, size, std::move(pixels));
}

}  // namespace tesserae::bench
