// Pictures the board benchmarks open: random pixels over a seeded palette of 40
// colours, never opaque white, so every pixel is a tile and colours change at almost
// every pixel (the worst case for the scan's colour look-up). And random orders of a
// picture's tiles, for paints all over it.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "engine/texture.h"

namespace tesserae::bench {

constexpr int kColours = 40;

// Made once a process for each size and seed (a quarter of a second at 4096²) and
// shared by every benchmark that asks: nothing writes to a picture the board reads.
inline std::shared_ptr<Texture> RandomPicture(int size, uint32_t seed) {
  static std::map<std::pair<int, uint32_t>, std::shared_ptr<Texture>> made;
  std::shared_ptr<Texture>& kept = made[{size, seed}];
  if (kept) return kept;
  std::mt19937 rng(seed);
  std::vector<Color32> palette;
  std::uniform_int_distribution<int> channel(0, 254);
  for (int i = 0; i < kColours; ++i)
    palette.push_back({static_cast<uint8_t>(channel(rng)), static_cast<uint8_t>(channel(rng)),
                       static_cast<uint8_t>(channel(rng)), 255});
  std::uniform_int_distribution<int> pick(0, kColours - 1);
  std::vector<Color32> pixels(static_cast<size_t>(size) * size);
  for (Color32& p : pixels) p = palette[static_cast<size_t>(pick(rng))];
  kept = Texture::FromPixels(size, size, std::move(pixels));
  return kept;
}

// 0 .. n-1 in a seeded random order (Fisher–Yates). The draws are made a little ahead
// of their swaps so that each swap's far end is fetched in time: a plain shuffle of 16
// million was a cache miss a swap, most of a second. The draws are splitmix64's, a
// few instructions each.
inline std::vector<uint32_t> Shuffled(uint32_t n, uint32_t seed) {
  std::vector<uint32_t> v(n);
  std::iota(v.begin(), v.end(), 0u);
  if (n < 2) return v;
  uint64_t state = seed;
  auto next = [&state] {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  constexpr uint32_t kAhead = 32;  // a power of two
  uint32_t far[kAhead];
  // The partner of position i: uniform in [0, i] (the multiply-shift bias is below 2^-8).
  auto draw = [&next](uint32_t i) { return static_cast<uint32_t>(((next() >> 32) * (uint64_t{i} + 1)) >> 32); };
  const uint32_t last = n - 1;
  for (uint32_t k = 0; k < kAhead && k < last; ++k) {
    far[k] = draw(last - k);
    __builtin_prefetch(&v[far[k]], 1);
  }
  for (uint32_t k = 0; k < last; ++k) {
    const uint32_t i = last - k, j = far[k % kAhead];
    if (k + kAhead < last) {
      const uint32_t ahead = draw(i - kAhead);
      far[k % kAhead] = ahead;
      __builtin_prefetch(&v[ahead], 1);
    }
    std::swap(v[i], v[j]);
  }
  return v;
}

}  // namespace tesserae::bench
