// The store's earlier file, prefs.json: whatever is on disk imports without a crash,
// and what was imported reads back the same from the database (the round trip a
// restart makes).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/pref_store.h"
#include "fuzz/fuzz_support.h"

namespace {

// A private folder, removed when the run ends.
struct Folder {
  std::string path;
  Folder() {
    // Every input is written and synced twice: in memory, that costs little.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    path = (base / "fuzz-prefs-XXXXXX").string();
    if (!mkdtemp(path.data())) std::abort();
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::string& FolderPath() {
  static const Folder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input starts from an empty folder: no earlier .corrupt-N copies.
  std::error_code ec;
  std::filesystem::remove_all(FolderPath(), ec);
  std::filesystem::create_directories(FolderPath(), ec);
  const std::string file = FolderPath() + "/prefs.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::string database = FolderPath() + "/tesserae.db";
  tesserae::PrefStore store(database);
  store.Load();
  // One change forces a write of everything that loaded.
  nlohmann::json expected = store.Keys();
  store.SetInt("fuzz.touch", 7);
  expected["fuzz.touch"] = {{"type", "int"}, {"value", 7}};
  FUZZ_EXPECT(store.Save());
  tesserae::PrefStore again(database);
  again.Load();
  FUZZ_EXPECT(again.Keys() == expected);
  return 0;
}
