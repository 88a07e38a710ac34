// The completion dialog's exports of a 4096² picture of 40 random colours (as the big
// board benchmarks), each run as the game runs it: handed to ExportProgress, made on
// the worker while a headless world steps its frames at 60 Hz (the frame loop waits for
// the next frame as a window's vsync does, so the worker gets the core in between),
// and saved through the desktop share sheet on the frame that finishes it. Each
// iteration's time is the whole export, from the tap to the file written.
// Counters: longest_frame_ms (the longest main-thread frame meanwhile; budget ≤ 50 ms),
// peak_MiB (the process's resident peak during the export, the picture and the
// benchmark's own set-up included), added_MiB (that peak less what was resident as the
// export began: the export's own memory) and MiB (the file).
//
// Budgets: the GIF ≤ 3 s and the sheet ≤ 3 s, no frame over 50 ms meanwhile.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <thread>

#include "app/desktop_share_sheet.h"
#include "bench/bench_kept.h"
#include "bench/bench_pictures.h"
#include "engine/game_object.h"
#include "engine/job_runner.h"
#include "engine/log.h"
#include "engine/picture_scan.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "library/completion_extras.h"
#include "platform/headless/headless_platform.h"
#include "services/export_progress.h"
#include "services/game_state.h"

namespace tesserae {
namespace {

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

// Starts the resident peak over from what is resident now (Linux 4.0 on).
void ResetResidentPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A folder for the exports: on the disk, or in memory where the browser's file system
// is modelled (it keeps files in memory and syncs them to storage after the frame).
std::string RigFolder(bool inMemory) {
  const std::filesystem::path base =
      inMemory && std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  return base / ("tesserae-bench-exports-" + std::to_string(::getpid()));
}

struct Rig {
  std::string dir;
  std::unique_ptr<HeadlessPlatform> platform;
  std::unique_ptr<DesktopShareSheet> share;
  std::shared_ptr<Texture> color = bench::RandomPicture(4096, 7);  // the board benchmarks' own

  explicit Rig(bool inMemory = false) : dir(RigFolder(inMemory)) {
    bench::Drop();
    HeadlessOptions o;
    o.dataDir = dir + "/data";
    platform = std::make_unique<HeadlessPlatform>(o);
    share = std::make_unique<DesktopShareSheet>(world());
    share->picturesFolder = dir + "/shared";
    world().services.shareSheet = share.get();
    world().CreateObject("ExportProgress")->AddComponent<ExportProgress>();
    GameState::libraryItemName = "bench-export";
  }
  ~Rig() {
    world().services.shareSheet = nullptr;
    platform.reset();
    GameState::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  World& world() { return platform->world(); }

  void Run(benchmark::State& state, const std::function<std::unique_ptr<BackgroundJob>()>& make) {
    double longest = 0;
    long peak = 0, added = 0;
    size_t bytes = 0;
    for (auto _ : state) {
      state.PauseTiming();
      ResetResidentPeak();
      const long before = StatusKiB("VmRSS:");
      auto job = make();
      state.ResumeTiming();
      ExportProgress::Run(std::move(job));
      auto frame = std::chrono::steady_clock::now();
      while (ExportProgress::instance->runner().busy()) {
        const auto start = std::chrono::steady_clock::now();
        platform->RunFrames(1);
        const auto end = std::chrono::steady_clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(end - start).count());
        frame += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(frame);
      }
      state.PauseTiming();
      peak = std::max(peak, StatusKiB("VmHWM:"));
      added = std::max(added, StatusKiB("VmHWM:") - before);
      std::error_code ec;
      bytes = std::filesystem::file_size(share->lastSavedPath(), ec);
      std::filesystem::remove(share->lastSavedPath(), ec);
      state.ResumeTiming();
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
    state.counters["added_MiB"] = static_cast<double>(added) / 1024;
    state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
  }
};

// Every tile painted, in random order: every frame of the GIF changes pixels all over
// (the worst case). Made once for both GIF benchmarks.
const std::vector<uint32_t>& RandomOrder(const Texture& color) {
  static const std::vector<uint32_t> order =
      bench::Shuffled(static_cast<uint32_t>(PictureScan(color).pixels.size()), 9);
  return order;
}

void BM_ExportGif4096(benchmark::State& state) {
  Rig rig;
  const std::vector<uint32_t>& order = RandomOrder(*rig.color);
  rig.Run(state, [&] { return CompletionExtras::GifJobFor(rig.world(), rig.color, nullptr, order); });
}
// One export a run for the GIF and the clean PNG: each is most of a second to seconds
// of work, and check-bench's whole run is held to seconds; the sheet's is cheap enough
// for two.
BENCHMARK(BM_ExportGif4096)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ExportSheet4096(benchmark::State& state) {
  Rig rig;
  rig.Run(state, [&] { return CompletionExtras::SheetJobFor(rig.world(), rig.color); });
}
BENCHMARK(BM_ExportSheet4096)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ExportPng4096(benchmark::State& state) {
  Rig rig;
  rig.Run(state, [&] { return CompletionExtras::PngJobFor(rig.world(), rig.color); });
}
BENCHMARK(BM_ExportPng4096)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Where no thread can start (the browser build), the runner runs a job's steps in the
// frames, a few milliseconds' worth each: no step may hold a frame. Each export of the
// 4096² picture is run here step by step on this thread, and longest_step_ms is its
// longest step (budget ≤ 50 ms); the time is the whole export. Its file goes to a
// folder in memory, as there: a native sync to the disk would time the disk.
void StepsWithoutThreads(benchmark::State& state, const std::function<std::unique_ptr<BackgroundJob>()>& make) {
  double longest = 0;
  int steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto job = make();
    state.ResumeTiming();
    for (bool more = true; more; ++steps) {
      const auto start = std::chrono::steady_clock::now();
      more = job->Step();
      longest = std::max(longest,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    job->Finish();
  }
  state.counters["longest_step_ms"] = longest;
  state.counters["steps"] = steps / static_cast<double>(state.iterations());
}

void BM_ExportGif4096Steps(benchmark::State& state) {
  Rig rig(true);
  const std::vector<uint32_t>& order = RandomOrder(*rig.color);
  StepsWithoutThreads(state, [&] { return CompletionExtras::GifJobFor(rig.world(), rig.color, nullptr, order); });
}
BENCHMARK(BM_ExportGif4096Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ExportSheet4096Steps(benchmark::State& state) {
  Rig rig(true);
  StepsWithoutThreads(state, [&] { return CompletionExtras::SheetJobFor(rig.world(), rig.color); });
}
BENCHMARK(BM_ExportSheet4096Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ExportPng4096Steps(benchmark::State& state) {
  Rig rig(true);
  StepsWithoutThreads(state, [&] { return CompletionExtras::PngJobFor(rig.world(), rig.color); });
}
BENCHMARK(BM_ExportPng4096Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tesserae
