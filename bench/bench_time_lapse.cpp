// The time-lapse: recording one paint (budget ≤ 1 µs) and exporting the GIF of a
// 1024 × 1024 recording (budget ≤ 2 s, at most 120 frames), painted in random order
// (every frame then changes pixels all over the picture: the worst case) and in tile
// order (a player's drags: small changed rectangles). 40 colours, like the board's.
#include <benchmark/benchmark.h>

#include <numeric>
#include <random>
#include <vector>

#include "board/time_lapse_recording.h"
#include "engine/picture_scan.h"
#include "engine/texture.h"
#include "services/time_lapse_gif.h"

namespace tesserae {
namespace {

void BM_TimeLapseRecordPaint(benchmark::State& state) {
  TimeLapseRecording r;
  r.Open(nullptr, "bench", 1u << 20);
  uint32_t i = 0;
  for (auto _ : state) {
    r.Record(i);
    i = (i + 1) & ((1u << 20) - 1);
    // A finished picture's worth of paints, then start over, as a replay would.
    if (i == 0) r.Clear();
  }
  benchmark::DoNotOptimize(r.pendingCount());
}
BENCHMARK(BM_TimeLapseRecordPaint);

// Encoding the flush of a whole 1024² picture's paints (what the file costs).
void BM_TimeLapseEncodeBlock1024(benchmark::State& state) {
  std::vector<uint32_t> order(1u << 20);
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (auto _ : state) {
    std::vector<uint8_t> out;
    TimeLapseRecording::AppendBlock(out, order);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_TimeLapseEncodeBlock1024)->Unit(benchmark::kMillisecond);

void BM_TimeLapseGifExport1024(benchmark::State& state) {
  const int size = 1024;
  std::mt19937 rng(5);
  std::vector<Color32> palette;
  for (int i = 0; i < 40; ++i)
    palette.push_back(
        {static_cast<uint8_t>(rng() % 255), static_cast<uint8_t>(rng() % 255), static_cast<uint8_t>(rng() % 255), 255});
  std::vector<Color32> px(static_cast<size_t>(size) * size);
  for (auto& p : px) p = palette[rng() % palette.size()];
  auto color = Texture::FromPixels(size, size, px);
  PictureScan scan(*color);
  std::vector<uint32_t> order(scan.pixels.size());
  std::iota(order.begin(), order.end(), 0u);
  if (state.range(0) == 1) std::shuffle(order.begin(), order.end(), std::mt19937(9));
  size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    TimeLapseGif::Input in = TimeLapseGif::FromRecording(*color, nullptr, order);
    std::string error;
    std::vector<uint8_t> gif = TimeLapseGif::Encode(in, error);
    bytes = gif.size();
    frames = TimeLapseGif::FramePlan(in.paintPixels.size()).size();
    benchmark::DoNotOptimize(gif.data());
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.SetLabel(state.range(0) == 1 ? "random order" : "tile order");
}
BENCHMARK(BM_TimeLapseGifExport1024)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace tesserae
