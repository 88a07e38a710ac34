/*
 * Checks a backup's trip from one game to another: a store and data folder are written into a
 * single database file, which is then merged into a second game's store and folder. Each test has
 * its own temporary folder, with each game in a subfolder of it and one path shared by the
 * exports. Some tests import in a single call, while others step a Reader by hand to look at the
 * staging folder it keeps on disk. The staging tests rest on file locks, which tell a folder in
 * use from one left behind.
 */
#include "engine/works_backup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "tests/support/test_files.h"

namespace tesserae {
namespace {

using testing::FileNames;
using testing::WriteAll;

namespace fs = std::filesystem;

// A game's data folder with its store.
struct Game {
  // The store's database lies inside the folder, so the folder is ensured before the store is
  // loaded.
  explicit Game(const fs::path& root) : folder(root.string()), store((root / "tesserae.db").string()) {
    folder.Ensure();
    store.Load();
  }
  DataFolder folder;
  PrefStore store;
};

class WorksBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, which afterwards
    // holds the name of the folder it made.
    std::string pattern = (fs::temp_directory_path() / "backup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    backup = (dir / "out.db").string();
    // The echo setting is not part of the fixture and would outlast the test, so TearDown turns it
    // back on.
    Log::SetEcho(false);
  }
  void TearDown() override {
    Log::SetEcho(true);
    fs::remove_all(dir);
  }
  // Asking again for a name already used opens the same folder and database, which is how a test
  // plays a restart.
  std::unique_ptr<Game> NewGame(const std::string& name) { return std::make_unique<Game>(dir / name); }
  void Export(Game& game) {
    std::string error;
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(WorksBackup::Write(game.store, game.folder, backup, error)) << error;
  }

  fs::path dir;
  std::string backup;
};

// 304 marks with ones at indexes 300, 301 and 303, so a loss or a shift at the far end of a long
// painting shows.
const std::string kLongPainting = std::string(300, '0') + "1101";

TEST_F(WorksBackupTest, ExportThenImportIntoAnEmptyFolderGivesTheSameWorks) {
  auto from = NewGame("from");
  from->store.SetString("item_status_cat", "complete");
  from->store.SetString("item_status_fish", "painting");
  from->store.SetString("game_progress_fish", kLongPainting);  // kept as bits
  from->store.SetString("mywork_items", "cat|fish");
  from->store.SetString("mycreate_items", "file_boat");
  from->store.SetInt("adUnlocked_boat", 1);
  from->store.SetFloat("volume", 0.25f);
  ASSERT_TRUE(from->store.Save());
  // The length of 9 is given because the bytes hold a zero after "png"; built from the bare
  // literal, the string would stop at 3 bytes.
  ASSERT_TRUE(from->folder.WriteFile("fish.png", std::string("png\0bytes", 9)));
  ASSERT_TRUE(from->folder.WriteFile("file_boat_color.png", std::string_view("boat")));
  ASSERT_TRUE(from->folder.WriteFile("fish.timelapse", std::string_view("frames")));
  ASSERT_TRUE(from->folder.WriteFile("empty.png", std::string_view()));
  // This file and the next are put straight on the disk and must stay out of the backup, as the
  // checks on the other game's folder show.
  WriteAll(dir / "from" / ".hidden", "not ours to carry");
  WriteAll(dir / "from" / "tesserae-backup-20261231.db", "an earlier backup kept here");
  Export(*from);

  auto to = NewGame("to");
  const WorksBackup::ImportResult result = WorksBackup::Import(backup, to->store, to->folder);
  ASSERT_TRUE(result.isBackup) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(to->store.Keys(), from->store.Keys());
  for (const char* name : {"fish.png", "file_boat_color.png", "fish.timelapse", "empty.png"})
    EXPECT_EQ(to->folder.ReadFile(name), from->folder.ReadFile(name)) << name;
  EXPECT_FALSE(to->folder.Exists(".hidden"));
  EXPECT_FALSE(to->folder.Exists("tesserae-backup-20261231.db"));
  // The empty file counts like the other three; the hidden file and the earlier backup do not.
  EXPECT_EQ(result.files, 4);

  // What was imported is on disk: a restart reads it back.
  to.reset();
  auto again = NewGame("to");
  EXPECT_EQ(again->store.GetString("game_progress_fish"), kLongPainting);
  EXPECT_EQ(again->store.GetString("item_status_cat"), "complete");
}

TEST_F(WorksBackupTest, MergesWithoutLosingEitherSidesWork) {
  // A side left as nullopt does not hold the key at all, which is a different case from holding a
  // zero or an empty string.
  struct Case {
    const char* key;
    std::optional<PrefValue> ours, theirs;
    PrefValue expected;
  };
  const std::string longA = std::string(296, '0') + "1100", longB = std::string(296, '0') + "0110";
  // Paintings of equal length are joined mark by mark: 1100 and 0110 give 1110. Where the lengths
  // differ, the one with more ones is kept whole: 111000 beats 1000, yet 1110 beats the longer
  // 100000. A status of complete wins from either side, and so does an unlock of 1. Lists keep our
  // order and append what only the backup has: a|b with b|c|a|d gives a|b|c|d. For music our value
  // stays, even a 0, and colour is taken over because we have none.
  const Case cases[] = {
      {"game_progress_a", std::string("1100"), std::string("0110"), std::string("1110")},
      {"game_progress_long", longA, longB, std::string(296, '0') + "1110"},
      {"game_progress_b", std::string("1000"), std::string("111000"), std::string("111000")},
      {"game_progress_c", std::string("1110"), std::string("100000"), std::string("1110")},
      {"game_progress_d", std::nullopt, std::string("0011"), std::string("0011")},
      {"item_status_x", std::string("painting"), std::string("complete"), std::string("complete")},
      {"item_status_y", std::string("complete"), std::string("painting"), std::string("complete")},
      {"item_status_z", std::nullopt, std::string("painting"), std::string("painting")},
      // Finished here: the backup's earlier painting of it is not brought back.
      {"item_status_w", std::string("complete"), std::string("painting"), std::string("complete")},
      {"game_progress_w", std::nullopt, std::string("0110"), std::string("")},
      {"adUnlocked_a", 0, 1, 1},
      {"adUnlocked_b", 1, 0, 1},
      {"mywork_items", std::string("a|b"), std::string("b|c|a|d"), std::string("a|b|c|d")},
      {"mycreate_items", std::nullopt, std::string("file_x"), std::string("file_x")},
      {"music", 0, 1, 0},
      {"colour", std::nullopt, std::string("deutan"), std::string("deutan")},
  };
  auto ours = NewGame("ours");
  auto theirs = NewGame("theirs");
  // Handles just the two kinds of value the cases use; a float would be dropped without a word.
  auto put = [](PrefStore& store, const std::string& key, const PrefValue& value) {
    if (const int* i = std::get_if<int>(&value)) store.SetInt(key, *i);
    if (const auto* s = std::get_if<std::string>(&value)) store.SetString(key, *s);
  };
  for (const Case& c : cases) {
    if (c.ours) put(ours->store, c.key, *c.ours);
    if (c.theirs) put(theirs->store, c.key, *c.theirs);
  }
  Export(*theirs);
  ASSERT_TRUE(WorksBackup::Import(backup, ours->store, ours->folder).isBackup);
  for (const Case& c : cases) {
    // The fallback of -1 is no case's expected value, so a missing key cannot pass for a stored 0.
    if (const int* i = std::get_if<int>(&c.expected))
      EXPECT_EQ(ours->store.GetInt(c.key, -1), *i) << c.key;
    else
      EXPECT_EQ(ours->store.GetString(c.key), std::get<std::string>(c.expected)) << c.key;
  }
}

TEST_F(WorksBackupTest, AFileThatIsNotABackupChangesNothing) {
  auto game = NewGame("game");
  game->store.SetString("item_status_cat", "painting");
  ASSERT_TRUE(game->store.Save());
  const nlohmann::json before = game->store.Keys();
  // Taken after the save, so the store's own files are in the set and the comparison at the end
  // shows only what the imports left behind.
  const std::set<std::string> names = FileNames(dir / "game");
  WriteAll(dir / "text.db", "just some text, no database");
  // A database of the game's, but not a backup: the store itself.
  auto other = NewGame("other");
  other->store.SetString("item_status_dog", "complete");
  ASSERT_TRUE(other->store.Save());
  // Three ways to fail: a file that is no database, a real database that is no backup, and a path
  // with nothing there. Each must give an error text and leave the values as they were.
  for (const fs::path& path : {dir / "text.db", dir / "other" / "tesserae.db", dir / "missing.db"}) {
    const WorksBackup::ImportResult result = WorksBackup::Import(path.string(), game->store, game->folder);
    EXPECT_FALSE(result.isBackup) << path;
    EXPECT_NE(result.error, "") << path;
    EXPECT_EQ(game->store.Keys(), before) << path;
  }
  EXPECT_EQ(FileNames(dir / "game"), names);
}

TEST_F(WorksBackupTest, WritesOnlyPlainNamesAndKeepsThePlayersFiles) {
  auto from = NewGame("from");
  ASSERT_TRUE(from->folder.WriteFile("cat.png", std::string_view("theirs")));
  ASSERT_TRUE(from->folder.WriteFile("new.png", std::string_view("new")));
  ASSERT_TRUE(from->folder.WriteFile("huge.png", std::string(64, 'x')));
  Export(*from);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(backup.c_str(), &db), SQLITE_OK);
    // These rows are added by hand to a finished backup. The names point out of the folder or into
    // a subfolder, are hidden, contain two dots in a row, or belong to the game's own files and
    // backups; none may be written on import.
    for (const char* name : {"../x", "/tmp/abs", ".hidden", "a/b", "tesserae.db", "prefs.json", "..", "a..b",
                             "tesserae-backup-20270101.db"}) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO files(name, bytes) VALUES(?, 'evil')", -1, &s, nullptr);
      // SQLITE_STATIC makes SQLite keep the pointer without copying, which holds here since the
      // names are literals that outlive the statement.
      sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
      EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
  }
  auto to = NewGame("to");
  ASSERT_TRUE(to->folder.WriteFile("cat.png", std::string_view("mine")));
  const auto before = to->folder.ReadFile("tesserae.db");
  // The last argument lowers the size limit to 16 for this import: huge.png with its 64 bytes
  // stays out, new.png with 3 goes in.
  const WorksBackup::ImportResult result = WorksBackup::Import(backup, to->store, to->folder, 16);
  ASSERT_TRUE(result.isBackup);
  // Only new.png counts: cat.png already exists here and keeps the player's bytes, and the rest is
  // too large or badly named.
  EXPECT_EQ(result.files, 1);
  EXPECT_FALSE(to->folder.Exists("huge.png"));
  // From the folder "to", the name ../x would have landed here, beside it.
  EXPECT_FALSE(fs::exists(dir / "x"));
  EXPECT_FALSE(fs::exists(dir / "to" / ".hidden"));
  EXPECT_FALSE(fs::exists(dir / "to" / "prefs.json"));
  EXPECT_EQ(to->folder.ReadFile("cat.png"), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
  EXPECT_EQ(to->folder.ReadFile("new.png"), std::vector<uint8_t>({'n', 'e', 'w'}));
  // A sweep over all that is there catches refused names without a check of their own, such as
  // a..b. The prefix also lets through files SQLite may keep beside the database.
  for (const std::string& name : FileNames(dir / "to"))
    EXPECT_TRUE(name.starts_with("tesserae.db") || name.ends_with(".png")) << name;
}

// The staging folder of an import under way is never taken for one a kill left, while
// one a kill left is.
TEST_F(WorksBackupTest, ARemovalOfStaleStagingLeavesTheOneInUse) {
  auto from = NewGame("from");
  from->store.SetString("item_status_fish", "complete");
  from->store.Commit();
  WriteAll(dir / "from" / "fish.png", "png");
  Export(*from);
  auto to = NewGame("to");
  // It has no lock file, so nothing marks it as in use, and the reader's first step clears it
  // away.
  fs::create_directory(dir / "to" / ".import-0ld000");
  WorksBackup::Reader reader(backup, to->folder);
  ASSERT_TRUE(reader.Next());  // checked, values read, staging made
  EXPECT_FALSE(fs::exists(dir / "to" / ".import-0ld000"));
  ASSERT_TRUE(reader.staged());
  // Made while the reader's own folder exists, so the removal has to tell the two apart; it
  // returns how many folders it removed.
  fs::create_directory(dir / "to" / ".import-0ld001");
  EXPECT_EQ(WorksBackup::RemoveStaleStaging(to->folder), 1);
  std::set<std::string> staging;
  for (const std::string& name : FileNames(dir / "to"))
    if (WorksBackup::IsStagingName(name)) staging.insert(name);
  EXPECT_EQ(staging.size(), 1u);
  while (reader.Next()) {
  }
  EXPECT_FALSE(reader.StagedPath("fish.png").empty());
  // Releasing gives up the hold on the folder but leaves it on disk, so the next removal counts it
  // as stale and deletes it.
  const std::string released = reader.ReleaseStaging();
  EXPECT_EQ(WorksBackup::RemoveStaleStaging(to->folder), 1);
  EXPECT_FALSE(fs::exists(released));
}

// Another game's import under way: its staging folder has its lock file held, and stays
// until that game lets go of it. A lock file no one holds is a kill's left-over.
TEST_F(WorksBackupTest, ARemovalOfStaleStagingLeavesAnotherGamesImport) {
  auto to = NewGame("to");
  const fs::path theirs = dir / "to" / ".import-0th3r0", killed = dir / "to" / ".import-k1ll3d";
  for (const fs::path& folder : {theirs, killed}) {
    fs::create_directories(folder);
    WriteAll(folder / ".lock", "");
    WriteAll(folder / "fish.png", "png");
  }
  // A flock belongs to the open file, not to the process, so a lock taken through this descriptor
  // blocks another open of the same file just as another game's would.
  const int held = ::open((theirs / ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(WorksBackup::RemoveStaleStaging(to->folder), 1);
  EXPECT_TRUE(fs::exists(theirs / "fish.png"));
  EXPECT_FALSE(fs::exists(killed));
  ::close(held);
  // Closing the only descriptor dropped the lock, so the folder spared a moment ago is now a
  // left-over too.
  EXPECT_EQ(WorksBackup::RemoveStaleStaging(to->folder), 1);
  EXPECT_FALSE(fs::exists(theirs));
}

// A reader's own folder is locked for the others while it stages.
TEST_F(WorksBackupTest, AReadersStagingFolderIsLockedForOtherGames) {
  auto from = NewGame("from");
  from->store.SetString("item_status_fish", "complete");
  from->store.Commit();
  Export(*from);
  auto to = NewGame("to");
  WorksBackup::Reader reader(backup, to->folder);
  ASSERT_TRUE(reader.Next());
  ASSERT_TRUE(reader.staged());
  fs::path staging;
  for (const std::string& name : FileNames(dir / "to"))
    if (WorksBackup::IsStagingName(name)) staging = dir / "to" / name;
  ASSERT_FALSE(staging.empty());
  const int probe = ::open((staging / ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  // LOCK_NB makes a refused lock return at once; without it the test would wait forever on a lock
  // held by its own reader.
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
  const std::string released = reader.ReleaseStaging();
  // The same descriptor now gets the lock, so it was the release that freed it.
  EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::close(probe);
  fs::remove_all(released);
}

}  // namespace
}  // namespace tesserae
