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

#include <chrono>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/bench_pictures.h"
#include "bench/bench_screen.h"
#include "board/board.h"
#include "board/board_layer.h"
#include "engine/draw_list.h"
#include "engine/pref_store.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "services/game_state.h"

#if TESSERAE_BENCH_SDL
#include <SDL.h>

#include "engine/mip_texture.h"
#include "platform/sdl/sdl_texture_cache.h"
#endif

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

using bench::BigScreen;

void Report(benchmark::State& state, BigScreen& s) {
  Board& b = s.board();
  const double tiles = static_cast<double>(b.tiles().size());
  state.counters["tiles"] = tiles;
  state.counters["bytes_per_tile"] = s.BytesPerTile();
  state.counters["model_bytes_per_tile"] = s.ModelBytesPerTile();
  state.counters["layer_bytes_per_tile"] = s.LayerBytesPerTile();
  state.counters["resident_MiB"] = static_cast<double>(bench::ResidentKiB()) / 1024;
}

// The draw lists of frames whose camera moves by `dx` and back, so none is kept.
#if TESSERAE_BENCH_SDL
// What the window's backend sends the driver for a frame: every texture its commands
// sample (whole, or a tile, or a tile's stand-in while the tile waits), through the
// backend's own cache on SDL's software renderer, whose copies are plain memory as a
// software GL driver's are. The rasterising is left out.
struct TextureSends {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  std::unique_ptr<SdlTextureCache> cache = renderer ? std::make_unique<SdlTextureCache>(renderer) : nullptr;
  ~TextureSends() {
    cache.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
  void Frame(const DrawFrame& frame) {
    if (!cache) return;
    for (const DrawList& list : frame.lists)
      for (const DrawCommand& c : list.commands) {
        SdlTextureCache::Sampled sampled;
        benchmark::DoNotOptimize(cache->For(c, &sampled));
      }
    cache->EndFrame();
  }
};
#else
struct TextureSends {
  void Frame(const DrawFrame&) {}
};
#endif

void PanningFrames(benchmark::State& state, BigScreen& s, float dx) {
  for (auto _ : state) {
    s.Pan(dx);
    dx = -dx;
    s.builder().Build(s.world());
  }
  if (state.iterations() % 2) s.Pan(dx);  // back where it was
  state.counters["quads"] = static_cast<double>(s.builder().stats().quadsDrawn);
  state.counters["texts"] = static_cast<double>(s.builder().stats().textRuns);
  Report(state, s);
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
  BigScreen& s = BigScreen::Shared(static_cast<int>(state.range(0)));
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
  Report(state, s);
  state.counters["first_frame_ms"] = frameSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["lean_ms"] = leanSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["lean_ratio"] = leanSeconds > 0 ? openSeconds / leanSeconds : 0;
}
BENCHMARK(BM_BigOpen)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(3);
// One open of a 4096² picture a run: half a second, on a screen kept from before.
BENCHMARK(BM_BigOpen)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(1);

// One frame's draw lists zoomed out while the camera pans (a frame that changes).
void BM_BigFrameOut(benchmark::State& state) {
  BigScreen& s = BigScreen::Shared(static_cast<int>(state.range(0)));
  PanningFrames(state, s, 0.01f);
}
// A fixed count: finding one takes trial runs, each opening the picture again (a
// second at 4096²).
BENCHMARK(BM_BigFrameOut)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same with nothing changed: the board camera's list is kept.
void BM_BigFrameOutStill(benchmark::State& state) {
  BigScreen& s = BigScreen::Shared(static_cast<int>(state.range(0)));
  for (auto _ : state) s.builder().Build(s.world());
  state.counters["lists_reused"] = static_cast<double>(s.builder().stats().listsReused);
}
BENCHMARK(BM_BigFrameOutStill)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

// One frame's draw lists at the closest zoom (per-tile quads and numbers for the tiles
// in view), panning.
void BM_BigFrameIn(benchmark::State& state) {
  PanningFrames(state, BigScreen::Shared(static_cast<int>(state.range(0)), 1), 0.05f);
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
  BigScreen& s = BigScreen::Painting(static_cast<int>(state.range(0)));
  Board& b = s.board();
  PaintOrder tiles(b);
  b.Highlight(1);
  for (auto _ : state) Tile(&b, tiles.Next(state)).Paint();
  Report(state, s);
}
BENCHMARK(BM_BigPaint)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One correct paint with its share of the store's commit: a player who paints a tile a
// frame gives the second-long progress commit 60 paints to share, so every 60th paint
// here also commits the board's progress (the recording's flush, the paints' words
// handed to the store) and the frame's changes. The write runs on the store's own
// thread, off the frame, in the second before the next commit: it is waited for
// untimed, so on one core it is not counted as the paints' (BM_ProgressWrite times it).
void BM_BigPaintWithItsCommit(benchmark::State& state) {
  BigScreen& s = BigScreen::Painting(static_cast<int>(state.range(0)));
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
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The paint that finishes a number, alone: every other tile of the number is painted
// (untimed) and the last one painted through Tile::Paint, which finishes the number,
// moves the palette's selection and the highlight to the next number, and then the
// frame that shows it (step and draw lists). Numbers 1 to 39 of the 40 in turn, so
// the picture itself is never finished. The highlight's texels are written over the
// following frames: moving_frames of them, the slowest moving_frame_ms_max.
void BM_FinishingPaint(benchmark::State& state) {
  BigScreen& s = BigScreen::Painting(static_cast<int>(state.range(0)));
  Board& b = s.board();
  int number = 0;
  double movingFrameMs = 0;
  int movingFrames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (++number == static_cast<int>(b.colors.size())) {
      s.Reopen();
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
  Report(state, s);
}
BENCHMARK(BM_FinishingPaint)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(8);

// The snapshot a save makes of a 4096² picture half painted (every other tile), from
// the save to the file written: made beside the game while the world steps its frames
// at 60 Hz, as a window's vsync paces them. longest_frame_ms is the longest
// main-thread frame meanwhile, the save's own included (budget ≤ 50 ms).
void BM_SnapshotSave4096(benchmark::State& state) {
  // Opened again as a player resumes it: painting eight million tiles here would take
  // seconds, and the snapshot reads only which are painted. On the kept screen (its
  // open saved), let go after: it is no longer a picture just opened.
  BitString half(4096 * 4096);
  for (size_t i = 0; i < half.size(); i += 2) half.Set(i, true);
  BigScreen& s = BigScreen::Shared(4096);
  s.Reopen(half);
  Board& b = s.board();
  if (b.PaintedCount() != half.size() / 2) state.SkipWithError("the saved progress did not open");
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
  bench::Drop();
}
// One save a run: most of a second of frames.
BENCHMARK(BM_SnapshotSave4096)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One zoom step as the player makes it: the slider moves a twentieth of its range, a
// frame runs (the camera follows, the numbers and the layers' level of detail switch
// where a step crosses their thresholds) and its draw lists are built, the camera's
// list new. The steps go from the whole picture to the closest and back, once each
// repetition, so the expensive ones (the first with per-tile quads, the first with
// numbers, and in a repetition that is the process's first, whatever a step builds
// once for the whole run) are among them; zoom_step_ms_max is the slowest.
constexpr int kZoomSteps = 20;
void BM_BigZoomStep(benchmark::State& state) {
  // A new screen each repetition, not a kept one: a kept board's steps are faster by a
  // sixth, its memory touched before, and its builder's grids built.
  BigScreen s(static_cast<int>(state.range(0)));
  TextureSends sends;
  sends.Frame(s.builder().frame());
  int step = 0, direction = 1;
  double slowest = 0;
  for (auto _ : state) {
    step += direction;
    if (step == kZoomSteps || step == 0) direction = -direction;
    auto t0 = std::chrono::steady_clock::now();
    s.screen.zoomSlider->SetValue(static_cast<float>(step) / kZoomSteps);
    s.Frame();
    sends.Frame(s.builder().frame());
    slowest =
        std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["zoom_step_ms_max"] = slowest;
  Report(state, s);
}
BENCHMARK(BM_BigZoomStep)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond)->Iterations(2 * kZoomSteps);

#if TESSERAE_BENCH_SDL
// A pan close up, as fast as a fling: level 0 at its farthest (the most tiles in view),
// the camera half a view across each frame, back and forth over the picture, so every
// frame's view brings tiles not sent before. A step is the frame's draw lists and what
// it sends the driver (a frame's share of new tiles, the stand-ins); pan_step_ms_max is
// the slowest, sent_MiB_max the most a frame sent as new tiles.
void BM_BigPanStep(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  BigScreen s(size);
  TextureSends sends;
  // The farthest zoom that still draws level 0.
  float lo = 0, hi = 1;
  for (int i = 0; i < 20; ++i) {
    const float mid = (lo + hi) / 2;
    s.ZoomTo(mid);
    s.builder().Build(s.world());
    const int level = MipTexture::LevelFor(Tile::size * s.builder().PixelsPerUnit(), 32);
    (level == 0 ? hi : lo) = mid;
  }
  s.ZoomTo(hi);
  s.builder().Build(s.world());
  sends.Frame(s.builder().frame());
  const float step = s.screen.boardCam->ViewRect().width / 2;
  const float left = s.board().transform().position().x, right = left + Tile::size * static_cast<float>(size);
  float direction = 1;
  double slowest = 0;
  for (auto _ : state) {
    const float x = s.screen.boardCam->transform().position().x;
    if (x + direction * step > right || x + direction * step < left) direction = -direction;
    auto t0 = std::chrono::steady_clock::now();
    s.Pan(direction * step);
    s.builder().Build(s.world());
    sends.Frame(s.builder().frame());
    slowest =
        std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["pan_step_ms_max"] = slowest;
  if (sends.cache) {
    state.counters["sent_MiB_max"] = static_cast<double>(sends.cache->largestFramePartBytes()) / (1 << 20);
    state.counters["tiles_MiB"] = static_cast<double>(sends.cache->partBytes()) / (1 << 20);
  }
  Report(state, s);
}
BENCHMARK(BM_BigPanStep)->Arg(4096)->Unit(benchmark::kMicrosecond)->Iterations(200);
#endif

// One frame's draw lists of a 256² board at the closest zoom, numbers shown, the
// camera panning so no list is kept: per-tile quads of the four layers and a number
// for each unpainted tile in view.
void BM_DrawListBoard256(benchmark::State& state) { PanningFrames(state, BigScreen::Shared(256, 1), 0.05f); }
BENCHMARK(BM_DrawListBoard256)->Unit(benchmark::kMicrosecond);

// The same frame from a new builder each time: a picture's first frame close up, the
// culling grids and lists built from nothing.
void BM_DrawListBoard256FirstFrame(benchmark::State& state) {
  BigScreen& s = BigScreen::Shared(256, 1);
  for (auto _ : state) {
    DrawListBuilder builder;
    benchmark::DoNotOptimize(builder.Build(s.world()).lists.data());
  }
}
BENCHMARK(BM_DrawListBoard256FirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tesserae
