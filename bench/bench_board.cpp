// The painting board on the real painting screen, headless: opening a picture (scan,
// palette, tiles, four layers, first frame) and one correct paint on a 256 x 256
// board (zoom steps: BM_BigZoomStep/256). Pictures are random pixels over a seeded
// palette of 40 colours. Their budgets: bench/budgets.json.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "bench/bench_screen.h"
#include "board/board.h"
#include "board/overview_map.h"
#include "board/tile_pooler.h"
#include "engine/mesh.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {
namespace {

using bench::RandomPicture;

using bench::BigScreen;

// Open = the enabling routine (scan, palette, tiles, layers, limits, highlight) and
// the first frame (zoom, numbers, palette layout). The teardown before it is not timed.
void BM_OpenPicture(benchmark::State& state) {
  BigScreen& s = BigScreen::Shared(static_cast<int>(state.range(0)));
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
  BigScreen& s = BigScreen::Shared(static_cast<int>(state.range(0)));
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
  BigScreen s(256);
  std::mt19937 rng(11);
  std::vector<Tile> order;
  int number = 0;
  size_t next = 0;
  auto selectNext = [&] {
    Board& b = s.board();
    if (number >= static_cast<int>(b.colors.size())) {
      s.Reopen();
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
