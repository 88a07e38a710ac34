// Games starting at once on a new data folder all open the one store: none takes the
// file another is still making for someone else's and moves it aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "engine/sqlite_prefs.h"
#include "tests/support/headless_world.h"

namespace tesserae::testing {
namespace {

TEST(SqlitePrefsTest, StoresOpenedAtOnceOnANewFolderAreAllTheSameStore) {
  const std::string dir = MakeTempDir("tesserae-sqlite-open");
  for (int round = 0; round < 40; ++round) {
    const std::string path = dir + "/round-" + std::to_string(round) + "/tesserae.db";
    std::vector<std::unique_ptr<SqlitePrefs>> opened(4);
    std::vector<std::thread> threads;
    for (auto& slot : opened) threads.emplace_back([&slot, &path] { slot = SqlitePrefs::Open(path, 1u << 20); });
    for (std::thread& t : threads) t.join();
    for (const auto& store : opened) EXPECT_NE(store, nullptr) << "round " << round;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
      EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos) << entry.path();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tesserae::testing
