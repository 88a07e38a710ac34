// The painting board on the real painting screen, headless: opening a picture (scan,
// palette, tiles, four layers, first frame) and one correct paint on a 256 x 256
// board (zoom steps: BM_BigZoomStep/256). Pictures are random pixels over a seeded
// palette of 40 colours. Their budgets: bench/budgets.json.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/painting_screen.h"
#include "bench/bench_pictures.h"
#include "board/board.h"
#include "board/overview_map.h"
#include "board/tile_pooler.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "platform/headless/headless_platform.h"
#include "services/game_state.h"

namespace tesserae {
namespace {

using bench::RandomPicture;

// A headless app with the painting screen, showing one picture.
struct Screen {
  std::string dir;
  std::unique_ptr<HeadlessPlatform> platform;
  PaintingScreen screen;

  explicit Screen(int size) {
    Log::SetEcho(false);
    dir = (std::filesystem::temp_directory_path() / ("tesserae-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    HeadlessOptions o;
    o.dataDir = dir;
    platform = std::make_unique<HeadlessPlatform>(o);
    screen = BuildPaintingScreen(platform->world());
    auto color = RandomPicture(size, 7);
    GameState::colorImage = Sprite::Create(color);
    GameState::grayImage = Sprite::Create(color);
    GameState::libraryItemName = "bench";
    ShowPaintingScreen(screen, true);
    Step();
  }
  ~Screen() {
    platform.reset();
    GameState::Reset();
    std::filesystem::remove_all(dir);
  }
  Board& board() { return *screen.board; }
  void Step() { platform->world().Step(platform->step()); }
  double ModelBytesPerTile() {
    return static_cast<double>(board().ModelBytes()) / static_cast<double>(board().tiles().size());
  }
  double LayerBytesPerTile() {
    return static_cast<double>(board().LayerBytes()) / static_cast<double>(board().tiles().size());
  }
};

// Open = the enabling routine (scan, palette, tiles, layers, limits, highlight) and
// the first frame (zoom, numbers, palette layout). The teardown before it is not timed.
void BM_OpenPicture(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Screen s(size);
  double enablingSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.board().ResetVariables();
    s.Step();  // the old layers go at the end of a frame
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    s.board().RunEnablingRoutine();
    enablingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s.Step();
  }
  state.counters["enabling_ms"] = enablingSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["tiles"] = static_cast<double>(s.board().tiles().size());
  state.counters["model_bytes_per_tile"] = s.ModelBytesPerTile();
  state.counters["layer_bytes_per_tile"] = s.LayerBytesPerTile();
}
BENCHMARK(BM_OpenPicture)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the overview map: the picture in miniature drawn with the selected number's
// remaining tiles marked, the expensive case being a number with many tiles left (a
// fortieth of a 1024 × 1024 picture: 26,000 marks).
void BM_OverviewMapOpen(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Screen s(size);
  GameState::selectedNumber = 1;
  OverviewMap& map = *s.screen.overviewMap;
  for (auto _ : state) {
    map.Open();
    state.PauseTiming();
    map.Close();
    state.ResumeTiming();
  }
  state.counters["marked"] = static_cast<double>(OverviewMap::Marked(s.board(), 1).size());
}
BENCHMARK(BM_OverviewMapOpen)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

// One correct paint through Tile::Paint: counts, lists, main and cover colours, the
// highlight, and when a number ends the palette and the next highlight. Numbers are
// selected (and highlighted, untimed) one after another; tiles go in random order.
void BM_PaintTile(benchmark::State& state) {
  Screen s(256);
  std::mt19937 rng(11);
  std::vector<Tile> order;
  int number = 0;
  size_t next = 0;
  auto selectNext = [&] {
    Board& b = s.board();
    if (number >= static_cast<int>(b.colors.size())) {
      b.ResetVariables();
      b.DeleteProgress();
      s.Step();
      b.RunEnablingRoutine();
      s.Step();
      number = 0;
    }
    ++number;
    GameState::selectedNumber = number;
    GameState::selectedColor = b.colors[static_cast<size_t>(number - 1)];
    b.Highlight(number);
    order.clear();
    for (Tile t : b.NotPaintedTiles())
      if (t.number() == number) order.push_back(t);
    std::shuffle(order.begin(), order.end(), rng);
    next = 0;
  };
  selectNext();
  for (auto _ : state) {
    if (next == order.size()) {
      state.PauseTiming();
      selectNext();
      state.ResumeTiming();
    }
    order[next++].Paint();
  }
}
BENCHMARK(BM_PaintTile)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace tesserae
