// One save of the preference file holding the largest catalogue kept (1000 entries,
// just under 256 KiB) next to the progress of a 256 x 256 picture, written to a real
// file (temporary file, fsync, rename, fsync of the folder) as at every pause.
// Budget: <= 10 ms. catalogue:0 is the same store without the catalogue, for scale.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/pref_store.h"
#include "library/l_item.h"

namespace tesserae {
namespace {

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

void BM_SavePrefsWithFullCatalogue(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tesserae-bench-prefs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  PrefStore store((dir / "prefs.json").string());
  const std::string catalogue = FullCatalogue();
  if (catalogue.size() > LItems::kMaxDocumentBytes || LItems::FromJson(catalogue).items.size() != LItems::kMaxEntries) {
    state.SkipWithError("the catalogue is not the largest one kept");
    return;
  }
  if (state.range(0)) store.SetString("library_items", catalogue);
  store.SetString("progress_valley", std::string(256 * 256, '1'));
  store.SetString("item_status_valley", "painting");
  int tick = 0;
  for (auto _ : state) {
    store.SetInt("tick", ++tick);  // a save writes only a changed store
    if (!store.Save()) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "prefs.json"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SavePrefsWithFullCatalogue)
    ->ArgName("catalogue")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace
}  // namespace tesserae
