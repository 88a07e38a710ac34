// The fill tool on the real painting screen, headless: one tap's fill of a region of
// 1,006,551 tiles on a 1024 x 1024 board (number 1 everywhere but a dot of another
// number every fifth pixel each way), then the frames that show it spreading.
// BM_FillMillionTileRegionHighlighted: a wall of another number four pixels from the
// right edge leaves a region of 1,002,660 and some of its number past the wall, so the
// number is not finished and stays highlighted (the region leaves the highlight in the
// tap's frame, its edge arrows come on in the first frame of the spread).
// Each frame of the spread is timed whole, as the game runs it: the world's step on its
// frame clock (the fill tool shows what is due by the world's time, which a window
// advances by the time between frames, 1/60 s at the target rate, and headless by that
// fixed step), with every component's update, and the frame's draw lists. The first
// iteration's frames are counted too: the first fill of a picture is the costly one.
// spread_frame_ms_max is the slowest of them all, spread_frame_ms_p90 their 90th
// percentile. Their budgets: bench/budgets.json.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/painting_screen.h"
#include "bench/bench_kept.h"
#include "board/board.h"
#include "board/fill_tool.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "platform/headless/headless_platform.h"
#include "services/game_state.h"

namespace tesserae {
namespace {

constexpr int kSize = 1024;

std::shared_ptr<Texture> DottedPicture(bool wall) {
  const Color32 field{60, 120, 200, 255};
  const Color32 dots[] = {{200, 60, 40, 255}, {40, 160, 60, 255}, {230, 200, 40, 255}, {120, 60, 160, 255}};
  auto t = Texture::Create(kSize, kSize, field);
  for (int x = 0; x < kSize; x += 5)
    for (int y = 0; y < kSize; y += 5) t->SetPixel32(x, y, dots[(x + y) / 5 % 4]);
  // The bottom-left pixel is a dot; make it the field so the field is number 1.
  t->SetPixel32(0, 0, field);
  if (wall)
    for (int y = 0; y < kSize; ++y) t->SetPixel32(kSize - 4, y, dots[0]);
  return t;
}

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void RunFill(benchmark::State& state, bool wall) {
  Log::SetEcho(false);
  bench::Drop();
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("tesserae-bench-fill-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  HeadlessOptions o;
  o.dataDir = dir;
  auto platform = std::make_unique<HeadlessPlatform>(o);
  World& w = platform->world();
  PaintingScreen screen = BuildPaintingScreen(w);
  auto picture = DottedPicture(wall);
  GameState::colorImage = Sprite::Create(picture);
  GameState::grayImage = Sprite::Create(picture);
  GameState::libraryItemName = "bench-fill";
  ShowPaintingScreen(screen, true);
  w.Step(platform->step());
  Board& b = *screen.board;
  FillTool& fill = *screen.fillTool;

  DrawListBuilder builder;
  // A frame as the game runs it, on its own clock: the world's step (the fill tool's
  // Update shows what is due by the frame's time) and the frame's draw lists.
  auto frame = [&] {
    w.Step(platform->step());
    builder.Build(w);
  };
  double fillMs = 0;
  std::vector<double> frameMs;
  size_t filled = 0, frames = 0;
  int highlighted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.ResetVariables();
    frame();
    b.RunEnablingRoutine();
    frame();
    GameState::selectedNumber = 1;
    const Tile start = b.TileAt(kSize / 2 + 1, kSize / 2 + 1);
    state.ResumeTiming();

    auto t0 = std::chrono::steady_clock::now();
    filled = fill.Fill(start);
    fillMs += Ms(t0);

    state.PauseTiming();
    highlighted = b.HighlightedNumber();  // 1 while the filled number goes on
    // The frames that show it spreading, each whole.
    size_t n = 0;
    while (fill.Spreading() && n < 600) {
      auto f0 = std::chrono::steady_clock::now();
      frame();
      frameMs.push_back(Ms(f0));
      ++n;
    }
    frames = n;
    state.ResumeTiming();
  }

  const double iterations = static_cast<double>(state.iterations());
  state.counters["fill_ms"] = fillMs / iterations;
  state.counters["tiles_filled"] = static_cast<double>(filled);
  state.counters["spread_frames"] = static_cast<double>(frames);
  std::sort(frameMs.begin(), frameMs.end());
  auto rank = [&](double q) {
    return frameMs.empty() ? 0 : frameMs[static_cast<size_t>(q * static_cast<double>(frameMs.size() - 1))];
  };
  state.counters["spread_frame_ms_max"] = rank(1);
  state.counters["spread_frame_ms_p90"] = rank(0.9);
  double sum = 0;
  for (double ms : frameMs) sum += ms;
  state.counters["spread_frame_ms_mean"] = frameMs.empty() ? 0 : sum / static_cast<double>(frameMs.size());
  state.counters["highlight_after_fill"] = highlighted;

  screen = {};
  platform.reset();
  GameState::Reset();
  std::filesystem::remove_all(dir);
}
void BM_FillMillionTileRegion(benchmark::State& state) { RunFill(state, false); }
void BM_FillMillionTileRegionHighlighted(benchmark::State& state) { RunFill(state, true); }
BENCHMARK(BM_FillMillionTileRegion)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FillMillionTileRegionHighlighted)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tesserae
