// Big pictures on the real painting screen, headless: 1024², 2048² and 4096² boards of
// 40 random colours (as BM_OpenPicture). Each case reports bytes_per_tile, all in:
// the board's model, its layers' textures with their levels, the draw lists, and the
// decoded picture pair the board reads.
//
// BM_LeanOpen is the baseline every later change is measured against: from the same
// decoded pixels, a palette look-up, u16 numbers, u8 status and one RGBA8 texture.
// BM_BigOpen times the game's own open and first frame, and reports its ratio to the
// baseline measured in the same run (lean_ratio).
//
// Their budgets: bench/budgets.json.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/painting_screen.h"
#include "bench/bench_pictures.h"
#include "board/board.h"
#include "board/board_layer.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "platform/headless/headless_platform.h"
#include "services/game_state.h"

namespace tesserae {
namespace {

using bench::RandomPicture;

// The lean board: what the board's open cannot do with less.
struct LeanBoard {
  std::vector<uint16_t> number;
  std::vector<uint8_t> status;
  std::vector<Color32> texture;
  std::vector<Color32> palette;
};

void LeanOpen(const Texture& color, const Texture& gray, LeanBoard& b) {
  const size_t n = color.GetPixels32().size();
  b.number.resize(n);
  b.status.assign(n, 0);
  b.texture.resize(n);
  b.palette.clear();
  std::unordered_map<uint32_t, uint16_t> numberOf;
  const Color32* c = color.GetPixels32().data();
  const Color32* g = gray.GetPixels32().data();
  uint32_t lastKey = 0;
  uint16_t last = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t key = uint32_t{c[i].r} | uint32_t{c[i].g} << 8 | uint32_t{c[i].b} << 16 | uint32_t{c[i].a} << 24;
    if (i == 0 || key != lastKey) {
      auto [it, added] = numberOf.try_emplace(key, static_cast<uint16_t>(b.palette.size() + 1));
      if (added) b.palette.push_back(c[i]);
      last = it->second;
      lastKey = key;
    }
    b.number[i] = last;
    const uint8_t l = static_cast<uint8_t>(g[i].r + (255 - g[i].r) * 3 / 10);
    b.texture[i] = {l, l, l, 255};
  }
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct BigScreen {
  std::string dir;
  std::unique_ptr<HeadlessPlatform> platform;
  PaintingScreen screen;
  DrawListBuilder builder;
  std::shared_ptr<Texture> color;

  explicit BigScreen(int size) {
    Log::SetEcho(false);
    dir = (std::filesystem::temp_directory_path() / ("tesserae-bench-big-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    HeadlessOptions o;
    o.dataDir = dir;
    platform = std::make_unique<HeadlessPlatform>(o);
    screen = BuildPaintingScreen(platform->world());
    color = RandomPicture(size, 7);
    GameState::colorImage = Sprite::Create(color);
    GameState::grayImage = Sprite::Create(color);
    GameState::libraryItemName = "bench-big";
    ShowPaintingScreen(screen, true);
    Frame();
  }
  ~BigScreen() {
    platform.reset();
    GameState::Reset();
    std::filesystem::remove_all(dir);
  }
  Board& board() { return *screen.board; }
  World& world() { return platform->world(); }
  // A frame as the game runs it: the step, then the draw lists.
  void Frame() {
    world().Step(platform->step());
    builder.Build(world());
  }
  double BytesPerTile() {
    Board& b = board();
    const double picture = 2.0 * static_cast<double>(color->GetPixels32().capacity() * sizeof(Color32));
    const double all = static_cast<double>(b.ModelBytes() + b.LayerBytes() + builder.MemoryBytes()) + picture;
    return all / static_cast<double>(b.tiles().size());
  }
  void Report(benchmark::State& state) {
    state.counters["tiles"] = static_cast<double>(board().tiles().size());
    state.counters["bytes_per_tile"] = BytesPerTile();
    state.counters["model_bytes_per_tile"] =
        static_cast<double>(board().ModelBytes()) / static_cast<double>(board().tiles().size());
    state.counters["layer_bytes_per_tile"] =
        static_cast<double>(board().LayerBytes()) / static_cast<double>(board().tiles().size());
    state.counters["resident_MiB"] = static_cast<double>(ResidentKiB()) / 1024;
  }
  void ZoomTo(float value) {
    screen.zoomSlider->SetValue(value);
    world().Step(platform->step());
  }
  void Pan(float dx) {
    Transform& t = screen.boardCam->transform();
    Vec3 p = t.position();
    t.SetPosition({p.x + dx, p.y, p.z});
  }
};

// The draw lists of frames whose camera moves by `dx` and back, so none is kept.
void PanningFrames(benchmark::State& state, BigScreen& s, float dx) {
  for (auto _ : state) {
    s.Pan(dx);
    dx = -dx;
    s.builder.Build(s.world());
  }
  state.counters["quads"] = static_cast<double>(s.builder.stats().quadsDrawn);
  state.counters["texts"] = static_cast<double>(s.builder.stats().textRuns);
  s.Report(state);
}

void BM_LeanOpen(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  auto color = RandomPicture(size, 7);
  LeanBoard b;
  for (auto _ : state) {
    LeanOpen(*color, *color, b);
    benchmark::DoNotOptimize(b.number.data());
  }
  const double bytes = static_cast<double>(b.number.capacity() * 2 + b.status.capacity() + b.texture.capacity() * 4);
  state.counters["bytes_per_tile"] = bytes / (static_cast<double>(size) * size);
}
BENCHMARK(BM_LeanOpen)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// The enabling routine (scan, palette, model, layers, limits, highlight) and the first
// frame (step and draw lists), zoomed out; first_frame_ms is that frame alone. The
// teardown before it is not timed.
void BM_BigOpen(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  BigScreen s(size);
  LeanBoard lean;
  double leanSeconds = 0, openSeconds = 0, frameSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.board().ResetVariables();
    s.world().Step(s.platform->step());  // the old layers go at the end of a frame
    auto l0 = std::chrono::steady_clock::now();
    LeanOpen(*s.color, *s.color, lean);
    leanSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - l0).count();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    s.board().RunEnablingRoutine();
    auto opened = std::chrono::steady_clock::now();
    s.Frame();
    auto end = std::chrono::steady_clock::now();
    openSeconds += std::chrono::duration<double>(end - start).count();
    frameSeconds += std::chrono::duration<double>(end - opened).count();
  }
  s.Report(state);
  state.counters["first_frame_ms"] = frameSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["lean_ms"] = leanSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["lean_ratio"] = leanSeconds > 0 ? openSeconds / leanSeconds : 0;
}
BENCHMARK(BM_BigOpen)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame's draw lists zoomed out while the camera pans (a frame that changes).
void BM_BigFrameOut(benchmark::State& state) {
  BigScreen s(static_cast<int>(state.range(0)));
  PanningFrames(state, s, 0.01f);
}
// A fixed count: finding one takes trial runs, each opening the picture again (a
// second at 4096²).
BENCHMARK(BM_BigFrameOut)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same with nothing changed: the board camera's list is kept.
void BM_BigFrameOutStill(benchmark::State& state) {
  BigScreen s(static_cast<int>(state.range(0)));
  for (auto _ : state) s.builder.Build(s.world());
  state.counters["lists_reused"] = static_cast<double>(s.builder.stats().listsReused);
}
BENCHMARK(BM_BigFrameOutStill)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

// One frame's draw lists at the closest zoom (per-tile quads and numbers for the tiles
// in view), panning.
void BM_BigFrameIn(benchmark::State& state) {
  BigScreen s(static_cast<int>(state.range(0)));
  s.ZoomTo(1);
  PanningFrames(state, s, 0.05f);
}
BENCHMARK(BM_BigFrameIn)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

// One correct paint through Tile::Paint: model, counts, three layers' texels and their
// levels, the highlight. Tiles of the selected number in random order.
// Tiles of number 1, then 2 and so on, each number's in random order, the number
// selected as it comes (untimed).
struct PaintOrder {
  Board& b;
  std::mt19937 rng{11};
  int number = 0;
  std::vector<int32_t> order;
  size_t next = 0;
  explicit PaintOrder(Board& board) : b(board) { NextNumber(); }
  void NextNumber() {
    ++number;
    GameState::selectedNumber = number;
    GameState::selectedColor = b.colors[static_cast<size_t>(number - 1)];
    order.assign(b.model().TilesOfBegin(number), b.model().TilesOfEnd(number));
    std::shuffle(order.begin(), order.end(), rng);
    next = 0;
  }
  int32_t Next(benchmark::State& state) {
    if (next == order.size()) {
      state.PauseTiming();
      NextNumber();
      state.ResumeTiming();
    }
    return order[next++];
  }
};

void BM_BigPaint(benchmark::State& state) {
  BigScreen s(static_cast<int>(state.range(0)));
  Board& b = s.board();
  PaintOrder tiles(b);
  b.Highlight(1);
  for (auto _ : state) Tile(&b, tiles.Next(state)).Paint();
  s.Report(state);
}
BENCHMARK(BM_BigPaint)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One correct paint with its share of the store's commit: a player who paints a tile a
// frame gives the second-long progress commit 60 paints to share, so every 60th paint
// here also commits the board's progress (the recording's flush, the paints' words
// handed to the store) and the frame's changes. The write runs on the store's own
// thread, off the frame, in the second before the next commit: it is waited for
// untimed, so on one core it is not counted as the paints' (BM_ProgressWrite times it).
void BM_BigPaintWithItsCommit(benchmark::State& state) {
  BigScreen s(static_cast<int>(state.range(0)));
  Board& b = s.board();
  PrefStore& prefs = s.platform->prefs();
  PaintOrder tiles(b);
  long paints = 0;
  for (auto _ : state) {
    Tile(&b, tiles.Next(state)).Paint();
    if (++paints % 60 == 0) {
      b.CommitProgress();
      prefs.Commit();
      state.PauseTiming();
      while (prefs.Writing()) std::this_thread::yield();
      state.ResumeTiming();
    }
  }
  prefs.Save();
  state.counters["commits"] = static_cast<double>(paints / 60);
}
BENCHMARK(BM_BigPaintWithItsCommit)
    ->Arg(1024)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The paint that finishes a number, alone: every other tile of the number is painted
// (untimed) and the last one painted through Tile::Paint, which finishes the number,
// moves the palette's selection and the highlight to the next number, and then the
// frame that shows it (step and draw lists). Numbers 1 to 39 of the 40 in turn, so
// the picture itself is never finished. The highlight's texels are written over the
// following frames: moving_frames of them, the slowest moving_frame_ms_max.
void BM_FinishingPaint(benchmark::State& state) {
  BigScreen s(static_cast<int>(state.range(0)));
  Board& b = s.board();
  int number = 0;
  double movingFrameMs = 0;
  int movingFrames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (++number == static_cast<int>(b.colors.size())) {
      b.ResetVariables();
      b.DeleteProgress();
      s.Frame();
      b.RunEnablingRoutine();
      s.Frame();
      number = 1;
    }
    GameState::selectedNumber = number;
    GameState::selectedColor = b.colors[static_cast<size_t>(number - 1)];
    const TileModel& m = b.model();
    std::vector<int32_t> rest;
    for (const int32_t* i = m.TilesOfBegin(number); i != m.TilesOfEnd(number); ++i)
      if (!m.Painted(static_cast<size_t>(*i))) rest.push_back(*i);
    const int32_t last = rest.back();
    rest.pop_back();
    b.PaintTiles(rest);
    s.Frame();
    state.ResumeTiming();
    Tile(&b, last).Paint();
    s.Frame();
    // The frames that carry the rest of the highlight's move.
    state.PauseTiming();
    for (int n = 0; b.HighlightMoving(); ++n) {
      auto f0 = std::chrono::steady_clock::now();
      s.Frame();
      movingFrameMs = std::max(
          movingFrameMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f0).count());
      movingFrames = std::max(movingFrames, n + 1);
    }
    state.ResumeTiming();
  }
  state.counters["moving_frames"] = movingFrames;
  state.counters["moving_frame_ms_max"] = movingFrameMs;
  state.counters["highlight_after"] = b.HighlightedNumber();
  s.Report(state);
}
BENCHMARK(BM_FinishingPaint)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(8);

// The snapshot a save makes of a 4096² picture half painted (every other tile), from
// the save to the file written: made beside the game while the world steps its frames
// at 60 Hz, as a window's vsync paces them. longest_frame_ms is the longest
// main-thread frame meanwhile, the save's own included (budget ≤ 50 ms).
void BM_SnapshotSave4096(benchmark::State& state) {
  BigScreen s(4096);
  Board& b = s.board();
  std::vector<int32_t> half;
  for (int32_t i = 0; i < static_cast<int32_t>(b.model().count); i += 2) half.push_back(i);
  b.PaintTiles(half);
  s.Frame();
  double longest = 0;
  for (auto _ : state) {
    auto frame = std::chrono::steady_clock::now();
    bool first = true;
    do {
      const auto start = std::chrono::steady_clock::now();
      if (first) b.SavePaintingImage();
      first = false;
      s.Frame();
      longest = std::max(longest,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      frame += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(frame);
    } while (b.SavingSnapshot());
  }
  state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_SnapshotSave4096)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One zoom step as the player makes it: the slider moves a twentieth of its range, a
// frame runs (the camera follows, the numbers and the layers' level of detail switch
// where a step crosses their thresholds) and its draw lists are built, the camera's
// list new. The steps go from the whole picture to the closest and back, once each
// repetition, so the expensive ones (the first with per-tile quads, the first with
// numbers, and in a repetition that is the process's first, whatever a step builds
// once for the whole run) are among them; zoom_step_ms_max is the slowest.
constexpr int kZoomSteps = 20;
void BM_BigZoomStep(benchmark::State& state) {
  BigScreen s(static_cast<int>(state.range(0)));
  int step = 0, direction = 1;
  double slowest = 0;
  for (auto _ : state) {
    step += direction;
    if (step == kZoomSteps || step == 0) direction = -direction;
    auto t0 = std::chrono::steady_clock::now();
    s.screen.zoomSlider->SetValue(static_cast<float>(step) / kZoomSteps);
    s.Frame();
    slowest =
        std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["zoom_step_ms_max"] = slowest;
  s.Report(state);
}
BENCHMARK(BM_BigZoomStep)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond)->Iterations(2 * kZoomSteps);

// One frame's draw lists of a 256² board at the closest zoom, numbers shown, the
// camera panning so no list is kept: per-tile quads of the four layers and a number
// for each unpainted tile in view.
void BM_DrawListBoard256(benchmark::State& state) {
  BigScreen s(256);
  s.ZoomTo(1);
  PanningFrames(state, s, 0.05f);
}
BENCHMARK(BM_DrawListBoard256)->Unit(benchmark::kMicrosecond);

// The same frame from a new builder each time: a picture's first frame close up, the
// culling grids and lists built from nothing.
void BM_DrawListBoard256FirstFrame(benchmark::State& state) {
  BigScreen s(256);
  s.ZoomTo(1);
  for (auto _ : state) {
    DrawListBuilder builder;
    benchmark::DoNotOptimize(builder.Build(s.world()).lists.data());
  }
}
BENCHMARK(BM_DrawListBoard256FirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tesserae
