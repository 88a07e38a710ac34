// The home screen of a catalogue of big pictures: 16 entries whose two pictures are
// 4096² PNGs of about 80 KB (pixel art drawn large), all in the picture cache, so the
// cards' copies are made from the files as the screen comes up. The time is from the
// scene's build to every card showing its copies; longest_frame_ms the longest frame
// meanwhile but the build's (which makes the cards and asks for their copies). /1 makes
// the copies on a worker thread; /0 without threads, in steps within the frames, as the
// browser build does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_scene.h"
#include "bench/bench_kept.h"
#include "engine/data_folder.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "library/card_pictures.h"
#include "library/game_controller.h"
#include "library/library_item.h"
#include "platform/headless/headless_platform.h"
#include "services/game_state.h"

namespace tesserae {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 16;
constexpr int kSide = 4096;

// Blocks of 64² in eight colours: a PNG of about 70 KB that decodes to 64 MiB.
const std::vector<uint8_t>& BigPng() {
  static const std::vector<uint8_t> png = [] {
    constexpr Color32 kColours[] = {{230, 60, 60, 255},  {60, 160, 60, 255},   {60, 90, 220, 255}, {240, 200, 60, 255},
                                    {140, 60, 180, 255}, {250, 250, 250, 255}, {30, 30, 30, 255},  {60, 200, 210, 255}};
    std::vector<Color32> pixels(size_t{kSide} * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) pixels[size_t(y) * kSide + x] = kColours[(x / 64 * 7 + y / 64 * 3) % 8];
    return ImageCodec::EncodePng(*Texture::FromPixels(kSide, kSide, std::move(pixels)));
  }();
  return png;
}

bool AllCardsShown(World& world) {
  int shown = 0;
  for (LibraryItem* item : world.FindObjectsOfType<LibraryItem>())
    if (item->loaded()) ++shown;
  return shown >= kEntries;
}

void BM_BigCatalogueCardsLoad(benchmark::State& state) {
  Log::SetEcho(false);
  bench::Drop();
  const fs::path root = fs::temp_directory_path() / ("tesserae-bench-cards-" + std::to_string(::getpid()));
  fs::remove_all(root);
  nlohmann::json items = nlohmann::json::array();
  {
    DataFolder folder((root / "data").string());
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = "big" + std::to_string(i);
      items.push_back({{"itemName", name},
                       {"colorImageUrl", "http://127.0.0.1:9/c_" + name + ".png"},
                       {"grayImageUrl", "http://127.0.0.1:9/g_" + name + ".png"},
                       {"videoToUnlock", false}});
      for (const std::string& file : {"colorImage_" + name + ".png", "grayImage_" + name + ".png"})
        folder.WriteFile(file, BigPng());
    }
  }
  const std::string catalogue = nlohmann::json{{"items", items}}.dump();
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameState::Reset();
    HeadlessOptions options;
    options.dataDir = (root / "data").string();
    auto platform = std::make_unique<HeadlessPlatform>(options);
    World& world = platform->world();
    platform->prefs().SetString("library_items", catalogue);
    GameSceneOptions scene;
    scene.config.ads.enabled = false;
    scene.picturesFolder = (root / "no-built-ins").string();
    state.ResumeTiming();
    // Frames at 60 Hz, as a window's vsync paces them.
    auto frame = std::chrono::steady_clock::now();
    for (bool first = true; first || !AllCardsShown(world); first = false) {
      const auto start = std::chrono::steady_clock::now();
      if (first) {
        BuildGameScene(world, scene);
        if (!state.range(0))
          GameController::instance->cardPictures = std::make_shared<CardPictures::Reader>(true, false);
      }
      platform->RunFrames(1);
      const auto end = std::chrono::steady_clock::now();
      if (!first) longest = std::max(longest, std::chrono::duration<double, std::milli>(end - start).count());
      frame += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(frame);
    }
    state.PauseTiming();
    platform.reset();
    GameState::Reset();
    state.ResumeTiming();
  }
  fs::remove_all(root);
  state.counters["longest_frame_ms"] = longest;
  state.counters["png_KB"] = static_cast<double>(BigPng().size()) / 1024;
}
// One load a run: two seconds of frames (four without threads).
BENCHMARK(BM_BigCatalogueCardsLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tesserae
