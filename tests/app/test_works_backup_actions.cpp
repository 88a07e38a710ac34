// "Export my works" and "Import" as the settings dialog runs them: the export is made
// beside the game, and what an import adds to a picture is in that picture's recording
// too, so the replay paints every tile the store has.
#include "app/works_backup_actions.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/desktop_share_sheet.h"
#include "board/time_lapse_recording.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/works_backup.h"
#include "engine/world.h"
#include "services/export_progress.h"
#include "tests/support/headless_world.h"
#include "tests/support/test_files.h"

namespace tesserae {
namespace {

using testing::FileNames;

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

// Cancelled, it leaves nothing, its half-written file included; let run, the file is
// kept under the day's name and holds the store as it was at the tap.
TEST(WorksBackupActionsTest, AnExportRunsBesideTheGameAndACancelLeavesNothing) {
  Log::SetEcho(false);
  testing::HeadlessWorld hw;
  DesktopShareSheet sheet(hw.world());
  sheet.picturesFolder = hw.dataDir() + "/Pictures";
  hw.world().services.shareSheet = &sheet;
  hw.world().CreateObject("ExportProgress")->AddComponent<ExportProgress>();
  JobRunner& runner = ExportProgress::instance->runner();
  hw.prefs().SetString("item_status_fish", "painting");
  hw.prefs().SetString("game_progress_fish", std::string(300, '1'));

  WorksBackupActions::Export(hw.world());
  ASSERT_TRUE(runner.busy());
  EXPECT_EQ(runner.current()->title, WorksBackupActions::kExportTitle);
  ExportProgress::instance->Cancel();
  for (long i = 0; i < 10'000'000 && runner.draining() > 0; ++i) {
    hw.Frames(1);
    std::this_thread::yield();
  }
  EXPECT_EQ(runner.draining(), 0u);
  EXPECT_EQ(FileNames(sheet.picturesFolder), std::set<std::string>{});

  WorksBackupActions::Export(hw.world());
  hw.prefs().SetString("item_status_fish", "complete");  // after the tap: not in this backup
  for (long i = 0; i < 10'000'000 && runner.busy(); ++i) {
    hw.Frames(1);
    std::this_thread::yield();
  }
  const std::string kept = WorksBackup::FileName();
  ASSERT_EQ(FileNames(sheet.picturesFolder), std::set<std::string>{kept});
  PrefStore restored((fs::path(testing::MakeTempDir("backup-restored")) / "tesserae.db").string());
  restored.Load();
  DataFolder empty(fs::path(restored.FilePath()).parent_path().string());
  ASSERT_TRUE(WorksBackup::Import(sheet.picturesFolder + "/" + kept, restored, empty).isBackup);
  EXPECT_EQ(restored.GetString("item_status_fish"), "painting");
  EXPECT_EQ(restored.GetString("game_progress_fish"), std::string(300, '1'));
  fs::remove_all(fs::path(restored.FilePath()).parent_path());
  hw.world().services.shareSheet = nullptr;
  Log::SetEcho(true);
}

// The player's store and recording of a fish, and a backup of a further painted one.
struct ImportFixture {
  ImportFixture() {
    Log::SetEcho(false);
    DataFolder theirs(theirsDir + "/data");  // the backup is not among its files
    theirs.Ensure();
    PrefStore store(theirsDir + "/data/tesserae.db");
    store.Load();
    store.SetString("item_status_fish", "painting");
    store.SetString("game_progress_fish", "01111000");
    Record(theirs, "fish", 8, {3, 1, 2});
    store.SetString("mywork_items", "fish");
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(theirs.WriteFile("fish.png", std::string_view("png")));
    std::string error;
    EXPECT_TRUE(WorksBackup::Write(store, theirs, backup, error)) << error;

    hw.world().CreateObject("ExportProgress")->AddComponent<ExportProgress>();
    hw.prefs().SetString("item_status_fish", "painting");
    hw.prefs().SetString("game_progress_fish", "11000000");
    Record(folder, "fish", 8, {1, 0});
    EXPECT_TRUE(hw.prefs().Save());
  }
  ~ImportFixture() {
    fs::remove_all(theirsDir);
    Log::SetEcho(true);
  }
  JobRunner& runner() { return ExportProgress::instance->runner(); }
  void Settle() {
    for (long i = 0; i < 10'000'000 && (runner().busy() || runner().draining() > 0); ++i) {
      hw.Frames(1);
      std::this_thread::yield();
    }
    ASSERT_FALSE(runner().busy());
    ASSERT_EQ(runner().draining(), 0u);
  }

  const std::string theirsDir = testing::MakeTempDir("backup-theirs");
  const std::string backup = theirsDir + "/out.db";
  testing::HeadlessWorld hw;
  DataFolder folder{hw.dataDir()};
};

// Read beside the game; cancelled, the store, the folder and the recording are as they
// were and no staged file is left; let run, it merges, and a staging folder a kill left
// is gone.
TEST(WorksBackupActionsTest, AnImportRunsBesideTheGameAndACancelChangesNothing) {
  ImportFixture f;
  const nlohmann::json before = f.hw.prefs().Keys();
  const std::set<std::string> files = FileNames(f.hw.dataDir());

  ASSERT_TRUE(WorksBackupActions::ImportFile(f.hw.world(), f.backup));
  ASSERT_TRUE(f.runner().busy());
  EXPECT_EQ(f.runner().current()->title, WorksBackupActions::kImportTitle);
  // No frame has run: whatever the worker has staged, nothing is merged yet.
  ExportProgress::instance->Cancel();
  f.Settle();
  EXPECT_EQ(f.hw.prefs().Keys(), before);
  EXPECT_EQ(FileNames(f.hw.dataDir()), files);
  EXPECT_EQ(TimeLapseRecording::Load(f.folder, "fish", 8), (std::vector<uint32_t>{1, 0}));
  PrefStore reread(f.hw.dataDir() + "/tesserae.db");
  reread.Load();
  EXPECT_EQ(reread.GetString("game_progress_fish"), "11000000");

  fs::create_directory(f.hw.dataDir() + "/.import-killed");
  std::ofstream(f.hw.dataDir() + "/.import-killed/fish.png") << "half";
  ASSERT_TRUE(WorksBackupActions::ImportFile(f.hw.world(), f.backup));
  f.Settle();
  EXPECT_EQ(f.hw.prefs().GetString("game_progress_fish"), "11111000");
  EXPECT_EQ(f.folder.ReadFile("fish.png"), std::vector<uint8_t>({'p', 'n', 'g'}));
  EXPECT_EQ(TimeLapseRecording::Load(f.folder, "fish", 8), (std::vector<uint32_t>{1, 0, 3, 2, 4}));
  std::set<std::string> after = files;
  after.insert("fish.png");
  EXPECT_EQ(FileNames(f.hw.dataDir()), after);
}

// A paint while the backup is read: the recording made beside the game from the store
// at the tap would lose it, so the merging frame makes it again from what is stored.
TEST(WorksBackupActionsTest, APaintWhileImportingIsKeptInTheRecording) {
  ImportFixture f;
  ASSERT_TRUE(WorksBackupActions::ImportFile(f.hw.world(), f.backup));
  f.hw.prefs().SetString("game_progress_fish", "11000010");
  Record(f.folder, "fish", 8, {6});
  f.Settle();
  EXPECT_EQ(f.hw.prefs().GetString("game_progress_fish"), "11111010");
  EXPECT_EQ(TimeLapseRecording::Load(f.folder, "fish", 8), (std::vector<uint32_t>{1, 0, 6, 3, 2, 4}));
}

}  // namespace
}  // namespace tesserae
