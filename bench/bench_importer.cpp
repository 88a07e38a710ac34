// A 12-megapixel photo (4000 × 3000) made into a Smooth puzzle at K = 24: the whole
// crop under the frame at zoom 1 (3000 × 3000 photo pixels) to a 100 × 100 and a
// 200 × 200 grid. PhotoToSmoothPuzzle includes preparing the photo (the pixel-art
// search and the box-filtered working copy, done once a photo when it loads), the
// area averaging, the palette, the matching, the clean-up, the grey and the
// statistics; SmoothPreviewRebuild is the part the preview repeats on every change
// of a control. Excluded: the photo's decode. Budgets: <= 50 ms and <= 150 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "create/puzzle_maker.h"
#include "engine/texture.h"

namespace tesserae {
namespace {

// Photo-like: a sky gradient, hills, a sun and a few discs, with sensor noise.
std::shared_ptr<const Texture> TwelveMegapixels() {
  static const std::shared_ptr<const Texture> photo = [] {
    constexpr int kWidth = 4000, kHeight = 3000;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-5, 5);
    std::vector<Color32> pixels(static_cast<size_t>(kWidth) * kHeight);
    // The hills' edges depend on the column alone: worked out once, not at each pixel.
    std::vector<float> hill(kWidth), foot(kWidth);
    for (int x = 0; x < kWidth; ++x) {
      const float u = static_cast<float>(x) / kWidth;
      hill[x] = 0.45f + 0.08f * std::sin(u * 9);
      foot[x] = 0.25f + 0.05f * std::sin(u * 5 + 2);
    }
    // A disc's pixels lie in its square: the distance is worked out only there.
    auto inDisc = [](float du, float dv, float radius) {
      return std::abs(du) < radius && std::abs(dv) < radius && std::hypot(du, dv) < radius;
    };
    for (int y = 0; y < kHeight; ++y) {
      const float v = static_cast<float>(y) / kHeight;
      for (int x = 0; x < kWidth; ++x) {
        const float u = static_cast<float>(x) / kWidth;
        float r = 90 + 120 * v, g = 140 + 80 * v, b = 230 - 30 * v;
        if (v < hill[x]) r = 60 + 40 * u, g = 120 + 30 * v, b = 50;
        if (v < foot[x]) r = 40, g = 90 + 20 * u, b = 40;
        if (inDisc(u - 0.7f, v - 0.8f, 0.08f)) r = 250, g = 230, b = 120;
        if (inDisc(u - 0.3f, v - 0.3f, 0.05f)) r = 200, g = 60, b = 60;
        auto ch = [&](float c) { return static_cast<uint8_t>(std::clamp(static_cast<int>(c) + noise(rng), 0, 255)); };
        pixels[static_cast<size_t>(y) * kWidth + x] = {ch(r), ch(g), ch(b), 255};
      }
    }
    return std::shared_ptr<const Texture>(Texture::FromPixels(kWidth, kHeight, std::move(pixels)));
  }();
  return photo;
}

const PuzzleSettings kSmooth24{CreateStyle::Smooth, 24, DitherMode::None};
constexpr PhotoRect kCrop{500, 0, 3000, 3000};

// The whole way from a decoded photo: preparing it (the pixel-art search, the working
// copy) and the puzzle.
void BM_PhotoToSmoothPuzzle(benchmark::State& state) {
  const auto photo = TwelveMegapixels();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const PuzzleMaker::Source source = PuzzleMaker::Source::Of(photo);
    Puzzle p = PuzzleMaker::MakeSmooth(source, kCrop, n, kSmooth24);
    benchmark::DoNotOptimize(p.color.data());
  }
}
BENCHMARK(BM_PhotoToSmoothPuzzle)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// What the preview costs on every move of a control, the photo prepared.
void BM_SmoothPreviewRebuild(benchmark::State& state) {
  static const PuzzleMaker::Source source = PuzzleMaker::Source::Of(TwelveMegapixels());
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Puzzle p = PuzzleMaker::MakeSmooth(source, kCrop, n, kSmooth24);
    benchmark::DoNotOptimize(p.color.data());
  }
}
BENCHMARK(BM_SmoothPreviewRebuild)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tesserae
