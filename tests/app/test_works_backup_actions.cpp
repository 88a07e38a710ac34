// A backup's import, as the settings dialog runs it: what it adds to a picture is in
// that picture's recording too, so the replay paints every tile the store has.
#include "app/works_backup_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/time_lapse_recording.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/works_backup.h"
#include "tests/support/headless_world.h"

namespace tesserae {
namespace {

namespace fs = std::filesystem;

void Record(const DataFolder& folder, const std::string& picture, uint32_t tiles, const std::vector<uint32_t>& paints) {
  TimeLapseRecording recording;
  recording.Open(&folder, picture, tiles);
  for (uint32_t tile : paints) recording.Record(tile);
  ASSERT_TRUE(recording.Flush());
}

// Ours first, then the backup's recorded paints we lack in its order, then what the
// stored progress has that neither recorded; a picture the backup finished takes every
// tile the backup recorded, and keeps no progress.
TEST(WorksBackupActionsTest, AnImportAddsThePaintsItBringsToTheRecording) {
  Log::SetEcho(false);
  const std::string theirsDir = testing::MakeTempDir("backup-theirs");
  const std::string backup = theirsDir + "/out.db";
  {
    DataFolder folder(theirsDir);
    PrefStore store(theirsDir + "/tesserae.db");
    store.Load();
    store.SetString("item_status_fish", "painting");
    store.SetString("game_progress_fish", "01111000");  // tile 4 painted after the last flush
    Record(folder, "fish", 8, {3, 1, 2});
    store.SetString("item_status_cat", "complete");
    Record(folder, "cat", 4, {2, 0, 1, 3});
    ASSERT_TRUE(store.Save());
    std::string error;
    ASSERT_TRUE(WorksBackup::Write(store, folder, backup, error)) << error;
  }

  testing::HeadlessWorld hw;
  DataFolder folder(hw.dataDir());
  hw.prefs().SetString("item_status_fish", "painting");
  hw.prefs().SetString("game_progress_fish", "11000000");
  Record(folder, "fish", 8, {1, 0});
  hw.prefs().SetString("item_status_cat", "painting");
  hw.prefs().SetString("game_progress_cat", "1100");
  Record(folder, "cat", 4, {0, 1});
  ASSERT_TRUE(hw.prefs().Save());

  ASSERT_TRUE(WorksBackupActions::ImportFile(hw.world(), backup));
  EXPECT_EQ(hw.prefs().GetString("game_progress_fish"), "11111000");
  EXPECT_EQ(TimeLapseRecording::Load(folder, "fish", 8), (std::vector<uint32_t>{1, 0, 3, 2, 4}));
  EXPECT_EQ(hw.prefs().GetString("item_status_cat"), "complete");
  EXPECT_FALSE(hw.prefs().HasKey("game_progress_cat"));
  EXPECT_EQ(TimeLapseRecording::Load(folder, "cat", 4), (std::vector<uint32_t>{0, 1, 2, 3}));

  // Imported again, it adds nothing.
  ASSERT_TRUE(WorksBackupActions::ImportFile(hw.world(), backup));
  EXPECT_EQ(TimeLapseRecording::Load(folder, "fish", 8), (std::vector<uint32_t>{1, 0, 3, 2, 4}));
  fs::remove_all(theirsDir);
  Log::SetEcho(true);
}

}  // namespace
}  // namespace tesserae
