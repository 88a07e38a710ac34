// Games starting at once on a new data folder all open the one store: none takes the
// file another is still making for someone else's and moves it aside. An older store
// is upgraded in place.
#include <gtest/gtest.h>
#include <sqlite3.h>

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

// A store made before deletions were marked opens with every value and marks from then on.
TEST(SqlitePrefsTest, AStoreOfTheFirstSchemaIsUpgradedInPlace) {
  const std::string dir = MakeTempDir("tesserae-sqlite-upgrade");
  const std::string path = dir + "/tesserae.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER,"
                         " value, length INTEGER, stamp INTEGER NOT NULL, writer INTEGER NOT NULL);"
                         "CREATE TABLE meta(name TEXT PRIMARY KEY NOT NULL, value);"
                         "INSERT INTO prefs VALUES('music', 1, 0, NULL, 1, 7); INSERT INTO meta VALUES('stamp', 1);"
                         "PRAGMA application_id=1413829459; PRAGMA user_version=1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  auto store = SqlitePrefs::Open(path, 1u << 20);
  ASSERT_NE(store, nullptr);
  PrefValues values;
  PrefEnds ends;
  ASSERT_TRUE(store->ReadAll(values, ends));
  EXPECT_EQ(values.at("music"), PrefValue(0));
  store->Write({{"music", std::nullopt, 42}}, true);
  store.reset();
  store = SqlitePrefs::Open(path, 1u << 20);
  values.clear();
  ASSERT_TRUE(store->ReadAll(values, ends));
  EXPECT_FALSE(values.count("music"));
  EXPECT_EQ(ends.at("music"), 42u);
  store.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tesserae::testing
