// The store (tesserae.db): a picture's progress committed, at 1024² and 4096²; the
// start-up read of a store of 50 started 256² pictures and two 1024² ones; a save
// (commit and sync) beside the largest catalogue kept; and the backup of a store of two
// started 4096² pictures, made and imported. Budgets: bench/budgets.json.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "app/desktop_share_sheet.h"
#include "app/works_backup_actions.h"
#include "bench/bench_kept.h"
#include "bench/bench_pictures.h"
#include "board/time_lapse_recording.h"
#include "engine/data_folder.h"
#include "engine/image_codec.h"
#include "engine/job_runner.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/works_backup.h"
#include "engine/world.h"
#include "library/l_item.h"
#include "platform/headless/headless_platform.h"
#include "services/export_progress.h"

namespace tesserae {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one benchmark's database, removed after it.
struct Folder {
  fs::path path;
  explicit Folder(const char* name) {
    path = fs::temp_directory_path() / (std::string("tesserae-bench-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::string Database() const { return (path / "tesserae.db").string(); }
};

// Progress of `tiles` tiles, about a third painted. Made once a process for each
// (16 million draws at 4096²); a copy is the same words until it is changed.
BitString Progress(size_t tiles, unsigned seed) {
  static std::map<std::pair<size_t, unsigned>, BitString> made;
  auto [kept, added] = made.try_emplace({tiles, seed});
  if (!added) return kept->second;
  std::mt19937 rng(seed);
  BitString bits(tiles);
  for (size_t i = 0; i < tiles; ++i)
    if (rng() % 3 == 0) bits.Set(i, true);
  kept->second = bits;
  return bits;
}

// The commit of one picture's progress as the board makes it every second while it is
// painted (status, works list, the words of the bits that a second's 60 paints changed):
// the time is the frame's share (the words and the hand-over); writer_ms is the write
// on the store's own thread, to the end of the transaction, with its sync.
void BM_ProgressCommit(benchmark::State& state) {
  const size_t side = static_cast<size_t>(state.range(0));
  Folder folder("commit");
  PrefStore store(folder.Database());
  store.Load();
  BitString bits = Progress(side * side, 3);
  BitChanges changes;
  store.SetBits("game_progress_big", bits);
  std::mt19937 rng(5);
  double writerSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int paint = 0; paint < 60; ++paint) {
      const size_t tile = rng() % bits.size();
      bits.Set(tile, true);
      changes.Mark(tile);
    }
    state.ResumeTiming();
    store.SetString("item_status_big", "painting");
    store.SetString("mywork_items", "big");
    store.SetBits("game_progress_big", bits, changes.Words());
    changes.Clear();
    store.Commit();
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    store.Save();  // waits for the write (and syncs, which is not counted below)
    writerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (store.GetBits("game_progress_big") != bits) state.SkipWithError("the store's bits are not the board's");
    state.ResumeTiming();
  }
  state.counters["writer_ms_with_sync"] = writerSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProgressCommit)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(20);

// The write itself, on the store's thread and waited for: the same commit, synced as a
// routine commit is (synchronous=NORMAL, so no fsync).
void BM_ProgressWrite(benchmark::State& state) {
  const size_t side = static_cast<size_t>(state.range(0));
  Folder folder("write");
  PrefStore store(folder.Database());
  store.Load();
  BitString bits = Progress(side * side, 4);
  size_t flip = 0;
  for (auto _ : state) {
    bits.Set(flip++ % bits.size(), true);
    store.SetBits("game_progress_big", bits);
    store.Commit();
    while (store.Writing()) std::this_thread::yield();
    state.PauseTiming();
    store.Save();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ProgressWrite)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(20);

// Start-up: opening the store and reading every value, with 50 started 256² pictures
// and two 1024² ones in it (status, progress bits, unlock flags), the works list and
// the settings.
void BM_StartUpReadsTheStore(benchmark::State& state) {
  Folder folder("startup");
  {
    PrefStore store(folder.Database());
    store.Load();
    std::string works;
    for (int i = 0; i < 52; ++i) {
      const std::string name = "picture" + std::to_string(i);
      const size_t side = i < 50 ? 256 : 1024;
      store.SetString("item_status_" + name, "painting");
      store.SetBits("game_progress_" + name, Progress(side * side, static_cast<unsigned>(i)));
      store.SetInt("adUnlocked_" + name, i % 2);
      works += (i ? "|" : "") + name;
    }
    store.SetString("mywork_items", works);
    store.SetInt("music_enabled", 1);
    store.SetInt("sound_enabled", 1);
    if (!store.Save()) state.SkipWithError("the store could not be written");
  }
  size_t values = 0;
  for (auto _ : state) {
    auto store = std::make_unique<PrefStore>(folder.Database());
    store->Load();
    values = store->Values().size();
    state.PauseTiming();
    store.reset();  // closing (the last connection checkpoints) is not start-up
    state.ResumeTiming();
  }
  state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_StartUpReadsTheStore)->Unit(benchmark::kMillisecond)->Iterations(20);

// The catalogue of kMaxEntries entries with realistic URLs, each padded by `pad`.
std::string Catalogue(size_t pad) {
  std::string json = R"({"items":[)";
  for (size_t i = 0; i < LItems::kMaxEntries; ++i) {
    const std::string name = "picture-" + std::to_string(i);
    const std::string base = "https://pictures.example.net/catalogue/v2/" + name + "/" + std::string(pad, 'p');
    json += std::string(i ? "," : "") + R"({"itemName":")" + name + R"(","colorImageUrl":")" + base +
            R"(color.png","grayImageUrl":")" + base + R"(gray.png","videoToUnlock":)" + (i % 3 ? "false" : "true") +
            "}";
  }
  return json + "]}";
}

// The largest document the caps let through.
std::string FullCatalogue() {
  const size_t unpadded = Catalogue(0).size();
  return Catalogue((LItems::kMaxDocumentBytes - unpadded) / (2 * LItems::kMaxEntries));
}

// A save at a pause (commit, wait, sync) of one changed value beside the largest
// catalogue kept and a 256² picture's progress: what changed is written, not the rest.
void BM_SavePrefsWithFullCatalogue(benchmark::State& state) {
  Folder folder("save");
  PrefStore store(folder.Database());
  store.Load();
  const std::string catalogue = FullCatalogue();
  if (catalogue.size() > LItems::kMaxDocumentBytes || LItems::FromJson(catalogue).items.size() != LItems::kMaxEntries) {
    state.SkipWithError("the catalogue is not the largest one kept");
    return;
  }
  if (state.range(0)) store.SetString("library_items", catalogue);
  store.SetString("game_progress_valley", std::string(256 * 256, '1'));
  store.SetString("item_status_valley", "painting");
  store.Save();
  int tick = 0;
  for (auto _ : state) {
    store.SetInt("tick", ++tick);
    if (!store.Save()) {
      state.SkipWithError("the save failed");
      break;
    }
  }
}
BENCHMARK(BM_SavePrefsWithFullCatalogue)
    ->ArgName("catalogue")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

// "Export my works" with a large store: two 4096² pictures started, half their tiles
// painted, each with its progress bits, its recording (the painted tiles in random
// order), and its colour, grey and snapshot pictures as PNG files (of 40 random
// colours, as the big board benchmarks) in the data folder; about 110 MB of backup.
// Run as the game runs it: the tap's frame starts it, a headless world steps its frames
// at 60 Hz while it is made (the loop waits for the next frame as a window's vsync
// does), and the frame that finishes it keeps the file. The time is from the tap to
// the file kept; longest_frame_ms the longest main-thread frame meanwhile, the tap's
// included.
// Two 4096² pictures started, half their tiles painted, each with its progress bits,
// its recording (the painted tiles in random order), and its colour, grey and snapshot
// pictures as PNG files (of 40 random colours, as the big board benchmarks). Both are
// painted in the same order, so the second's recording is a copy of the first's file
// (its encoding was a quarter of a second), the same size as one of its own.
void StartTwoBigPictures(HeadlessPlatform& platform) {
  World& world = platform.world();
  const DataFolder& folder = *world.services.dataFolder;
  const std::vector<uint8_t> png = ImageCodec::EncodePng(*bench::RandomPicture(4096, 7));
  const uint32_t tiles = 4096 * 4096;
  std::vector<uint32_t> order = bench::Shuffled(tiles, 3);
  order.resize(tiles / 2);
  BitString bits(tiles);
  for (uint32_t tile : order) bits.Set(tile, true);
  std::optional<std::vector<uint8_t>> recorded;
  for (const std::string name : {"valley", "harbour"}) {
    if (recorded) {
      folder.WriteFile(TimeLapseRecording::FileName(name), *recorded);
    } else {
      TimeLapseRecording recording;
      recording.Open(&folder, name, tiles);
      for (uint32_t tile : order) recording.Record(tile);
      recording.Flush();
      recorded = folder.ReadFile(TimeLapseRecording::FileName(name), TimeLapseRecording::MaxFileBytes(tiles));
    }
    platform.prefs().SetString("item_status_" + name, "painting");
    platform.prefs().SetBits("game_progress_" + name, bits);
    for (const std::string& file : {"colorImage_" + name + ".png", "grayImage_" + name + ".png", name + ".png"})
      folder.WriteFile(file, png);
  }
  platform.prefs().SetString("mywork_items", "valley|harbour");
  platform.prefs().Save();
}

// A data folder with the two pictures started, made once a process (seconds of work)
// for the export and the import, and the backup of it the import reads: the export's
// own file where the export ran first, else written when first asked for. Nothing
// they run writes to either.
struct StartedStore {
  Folder folder{"works"};
  std::string data = (folder.path / "data").string();
  std::string backup;
  StartedStore() {
    HeadlessOptions options;
    options.dataDir = data;
    HeadlessPlatform platform(options);
    StartTwoBigPictures(platform);
  }
  static StartedStore& Get() {
    static StartedStore store;
    return store;
  }
  void Keep(const fs::path& exported) {
    std::error_code ec;
    if (!backup.empty()) return (void)fs::remove(exported, ec);
    const std::string kept = (folder.path / "backup.db").string();
    fs::rename(exported, kept, ec);
    if (!ec) backup = kept;
  }
  const std::string& Backup(benchmark::State& state) {
    if (!backup.empty()) return backup;
    HeadlessOptions options;
    options.dataDir = data;
    HeadlessPlatform from(options);
    std::string error;
    backup = (folder.path / "backup.db").string();
    if (!WorksBackup::Write(from.prefs(), *from.world().services.dataFolder, backup, error))
      state.SkipWithError(error.c_str());
    return backup;
  }
};

// Frames at 60 Hz from a tap until the export worker is idle (the loop waits for the
// next frame as a window's vsync does); the longest main-thread frame, the tap's
// included.
double LongestFrameUntilIdle(HeadlessPlatform& platform, const std::function<void()>& tap) {
  double longest = 0;
  auto frame = std::chrono::steady_clock::now();
  bool first = true;
  while (first || ExportProgress::instance->runner().busy()) {
    const auto start = std::chrono::steady_clock::now();
    if (first) tap();
    first = false;
    platform.RunFrames(1);
    const auto end = std::chrono::steady_clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(end - start).count());
    frame += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(frame);
  }
  return longest;
}

// "Export my works" with a large store: the two started 4096² pictures above, about
// 130 MB of backup. Run as the game runs it: the tap's frame starts it, a headless world
// steps its frames while it is made, and the frame that finishes it keeps the file. The
// time is from the tap to the file kept; longest_frame_ms the longest frame meanwhile.
void BM_ExportWorksBackup(benchmark::State& state) {
  Log::SetEcho(false);
  bench::Drop();
  StartedStore& store = StartedStore::Get();
  Folder folder("backup");
  HeadlessOptions options;
  options.dataDir = store.data;
  HeadlessPlatform platform(options);
  World& world = platform.world();
  DesktopShareSheet share(world);
  share.picturesFolder = (folder.path / "shared").string();
  world.services.shareSheet = &share;
  world.CreateObject("ExportProgress")->AddComponent<ExportProgress>();
  double longest = 0;
  double megabytes = 0;
  for (auto _ : state) {
    longest = std::max(longest, LongestFrameUntilIdle(platform, [&world] { WorksBackupActions::Export(world); }));
    state.PauseTiming();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(share.picturesFolder, ec)) {
      megabytes = static_cast<double>(entry.file_size(ec)) / (1 << 20);
      store.Keep(entry.path());
    }
    state.ResumeTiming();
  }
  world.services.shareSheet = nullptr;
  state.counters["longest_frame_ms"] = longest;
  state.counters["MiB"] = megabytes;
}
// One a run, here and for the import: each is a second of work on a store made once.
BENCHMARK(BM_ExportWorksBackup)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// "Import" of that backup into a new game's empty data folder (a move to another
// machine): read, checked and its files staged beside the game, each picture's
// recording made ready there, then merged by the frame that sees it read. The time is
// from the tap to the merge done; longest_frame_ms the longest frame meanwhile, the
// merge's frame (the values and two 4096² pictures' progress committed) included.
void BM_ImportWorksBackup(benchmark::State& state) {
  Log::SetEcho(false);
  bench::Drop();
  Folder folder("import");
  const std::string backup = StartedStore::Get().Backup(state);
  double longest = 0;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HeadlessOptions options;
    options.dataDir = (folder.path / ("to" + std::to_string(run++))).string();
    auto platform = std::make_unique<HeadlessPlatform>(options);
    World& world = platform->world();
    world.CreateObject("ExportProgress")->AddComponent<ExportProgress>();
    state.ResumeTiming();
    longest = std::max(longest, LongestFrameUntilIdle(
                                    *platform, [&world, &backup] { WorksBackupActions::ImportFile(world, backup); }));
    state.PauseTiming();
    if (platform->prefs().GetString("mywork_items") != "valley|harbour") state.SkipWithError("not imported");
    platform.reset();
    fs::remove_all(options.dataDir);
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_ImportWorksBackup)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tesserae
