// Colour merging of a created picture's 200 x 200 crop (the largest grid the create
// screen makes): the indexed pass the game uses against the plain pass it must equal.
// Budget: worst case <= 20 ms.
//
// The worst case: a lattice of colours 62 apart (365 of them, every one farther than
// 60 from every other) fills the first pixels and then repeats in the same order, so
// every pixel is far from both neighbours and from every earlier pixel but the copies
// of its own colour, the nearest of which is a whole cycle back; no search stops
// early, and each search of the plain pass walks 364 pixels. Random colours come
// close for the indexed pass: every pixel searches there too, and which entries match
// is a coin toss.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "create/color_merger.h"
#include "engine/math.h"

namespace tesserae {
namespace {

constexpr int kMergeSide = 200;

std::vector<Color32> WorstCase() {
  std::vector<Color32> lattice;
  constexpr int kStep = 31;
  for (int r = 0; r < 256; r += kStep)
    for (int g = 0; g < 256; g += kStep)
      for (int b = 0; b < 256; b += kStep)
        if ((r + g + b) / kStep % 2 == 0)
          lattice.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255});
  std::vector<Color32> pixels(kMergeSide * kMergeSide);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = lattice[i % lattice.size()];
  return pixels;
}

std::vector<Color32> RandomColours() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Color32> pixels(kMergeSide * kMergeSide);
  for (Color32& c : pixels)
    c = {static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)), 255};
  return pixels;
}

// A photo-like crop: smooth gradients with a little noise.
std::vector<Color32> Gradient() {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> noise(-6, 6);
  std::vector<Color32> pixels(kMergeSide * kMergeSide);
  for (int y = 0; y < kMergeSide; ++y)
    for (int x = 0; x < kMergeSide; ++x) {
      auto ch = [&](int v) { return static_cast<uint8_t>(std::clamp(v + noise(rng), 0, 255)); };
      pixels[static_cast<size_t>(y) * kMergeSide + x] = {ch(x * 255 / kMergeSide), ch(y * 255 / kMergeSide), ch(128),
                                                         255};
    }
  return pixels;
}

template <void (*Pass)(std::vector<Color32>&, int)>
void Run(benchmark::State& state, const std::vector<Color32>& picture) {
  std::vector<Color32> pixels;
  for (auto _ : state) {
    state.PauseTiming();
    pixels = picture;
    state.ResumeTiming();
    Pass(pixels, kMergeSide);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(picture.size()));
}

void BM_MergeWorstCase(benchmark::State& state) { Run<ColorMerger::Merge>(state, WorstCase()); }
void BM_MergePlainWorstCase(benchmark::State& state) { Run<ColorMerger::MergePlain>(state, WorstCase()); }
void BM_MergeRandomColours(benchmark::State& state) { Run<ColorMerger::Merge>(state, RandomColours()); }
void BM_MergePlainRandomColours(benchmark::State& state) { Run<ColorMerger::MergePlain>(state, RandomColours()); }
void BM_MergeGradient(benchmark::State& state) { Run<ColorMerger::Merge>(state, Gradient()); }

BENCHMARK(BM_MergeWorstCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergePlainWorstCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeRandomColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergePlainRandomColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeGradient)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tesserae
