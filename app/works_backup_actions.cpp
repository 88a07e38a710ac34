#include "app/works_backup_actions.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "board/time_lapse_recording.h"

#include "engine/data_folder.h"
#include "engine/file_picker.h"
#include "engine/job_runner.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/share_sheet.h"
#include "engine/works_backup.h"
#include "engine/world.h"
#include "library/library_item.h"
#include "services/export_progress.h"
#include "services/toast.h"

namespace tesserae {

namespace fs = std::filesystem;

namespace {

// A picture the import added tiles to or finished gets them in its recording, as if
// painted after what it holds: first the backup's recorded paints it lacks, in the
// backup's order, then any tile the stored progress has that neither recorded. Without
// them its replay would show them painted before the first paint.
void AddImportedPaints(const DataFolder& folder, const PrefStore& store, const WorksBackup::MergedPicture& picture) {
  const std::string file = TimeLapseRecording::FileName(picture.name);
  std::optional<uint32_t> tiles;
  if (folder.Exists(file))
    if (auto bytes = folder.ReadFile(file)) tiles = TimeLapseRecording::TileCountOf(*bytes);
  if (!tiles) tiles = TimeLapseRecording::TileCountOf(picture.backupRecording);
  // A finished picture keeps no progress: every tile recorded anywhere is painted.
  std::optional<BitString> progress;
  if (store.GetString("item_status_" + picture.name) != "complete") {
    progress = store.GetBits("game_progress_" + picture.name);
    if (!progress) return;
    if (!tiles) tiles = static_cast<uint32_t>(progress->size());
  }
  if (!tiles || *tiles == 0) return;

  TimeLapseRecording recording;
  recording.Open(&folder, picture.name, *tiles);
  std::vector<bool> recorded(*tiles);
  for (uint32_t tile : recording.paints()) recorded[tile] = true;
  auto add = [&](uint32_t tile) {
    if (recorded[tile] || (progress && (tile >= progress->size() || !progress->Get(tile)))) return;
    recorded[tile] = true;
    recording.Record(tile);
  };
  std::string error;
  if (!picture.backupRecording.empty())
    if (auto theirs = TimeLapseRecording::Decode(picture.backupRecording, *tiles, error))
      for (uint32_t tile : theirs->paints) add(tile);
  if (progress)
    for (uint32_t tile = 0; tile < *tiles && tile < progress->size(); ++tile) add(tile);
  const size_t added = recording.pendingCount();
  if (added > 0 && recording.Flush())
    Log::Info("Backup: " + std::to_string(added) + " imported paint(s) added to " + file);
}

}  // namespace

namespace {

// The backup made on the export worker from what the store held at the tap; the files
// are read as the worker reaches them.
class BackupJob : public BackgroundJob {
 public:
  BackupJob(World& world, std::string name, const std::string& temporary)
      : world_(world),
        name_(std::move(name)),
        temporary_(temporary),
        writer_(world.services.prefs->Values(), *world.services.dataFolder, temporary) {
    title = WorksBackupActions::kExportTitle;
  }
  bool Step() override { return writer_.Next(); }
  float Progress() const override { return writer_.progress(); }
  void Finish() override {
    if (!writer_.ok()) {
      Log::Warning("Backup: not saved: " + writer_.error());
      Toast::Say(WorksBackupActions::kExportFailedMessage, WorksBackupActions::kToastSeconds);
      return;
    }
    WorksBackupActions::Keep(world_, name_, temporary_);
  }

 private:
  World& world_;
  std::string name_, temporary_;
  WorksBackup::Writer writer_;
};

}  // namespace

void WorksBackupActions::Export(World& world) {
  const Services& s = world.services;
  const std::string name = WorksBackup::FileName();
  const std::string temporary = s.prefs && s.dataFolder && s.shareSheet ? s.shareSheet->TemporaryPathFor(name) : "";
  if (temporary.empty()) {
    Log::Warning("Backup: not saved: no folder to save in");
    Toast::Say(kExportFailedMessage, kToastSeconds);
    return;
  }
  ExportProgress::Run(std::make_unique<BackupJob>(world, name, temporary));
}

std::string WorksBackupActions::Keep(World& world, const std::string& name, const std::string& temporary) {
#ifdef __EMSCRIPTEN__
  // A page has no folder of the player's: the browser downloads the file.
  ShareSheet* sheet = world.services.shareSheet;
  if (!sheet || !sheet->ShareWrittenFile(name, temporary)) {
    std::error_code ec;
    fs::remove(temporary, ec);
    Toast::Say(kExportFailedMessage, kToastSeconds);
    return {};
  }
  Log::Info("Backup: handed " + name + " to the browser");
  return name;
#else
  (void)world;
  // Beside the shares under the backup's own name; an earlier one of the same day stays.
  const fs::path folder = fs::path(temporary).parent_path();
  const fs::path stem = fs::path(name).stem();
  fs::path path = folder / name;
  std::error_code ec;
  for (int n = 2; fs::exists(path, ec) && n < 1000; ++n)
    path = folder / (stem.string() + "-" + std::to_string(n) + ".db");
  fs::rename(temporary, path, ec);
  if (ec) {
    Log::Warning("Backup: cannot move " + temporary + " to " + path.string() + ": " + ec.message());
    fs::remove(temporary, ec);
    Toast::Say(kExportFailedMessage, kToastSeconds);
    return {};
  }
  Log::Info("Backup: saved to " + path.string());
  Toast::Say("Saved to " + path.string(), kToastSeconds);
  return path.string();
#endif
}

void WorksBackupActions::Import(World& world) {
  if (!world.services.filePicker) {
    Log::Warning("Backup: this game has no file picker");
    return;
  }
  world.services.filePicker->PickImage("Import a backup", "application/vnd.sqlite3", 0,
                                       [&world](const std::string& path) {
                                         if (!path.empty()) ImportFile(world, path);
                                       });
}

bool WorksBackupActions::ImportFile(World& world, const std::string& path) {
  const Services& s = world.services;
  if (!s.prefs || !s.dataFolder) {
    Log::Warning("Backup: this game keeps no store to import into");
    return false;
  }
  const WorksBackup::ImportResult result = WorksBackup::Import(path, *s.prefs, *s.dataFolder);
  if (!result.isBackup) {
    Log::Warning("Backup: " + path + " is not a backup: " + result.error);
    Toast::Say(WorksBackup::kNotABackupMessage, kToastSeconds);
    return false;
  }
  for (const WorksBackup::MergedPicture& picture : result.pictures) AddImportedPaints(*s.dataFolder, *s.prefs, picture);
  if (!result.error.empty()) Log::Warning("Backup: imported with a problem: " + result.error);
  Log::Info("Backup: imported " + std::to_string(result.values) + " values and " + std::to_string(result.files) +
            " files");
  for (LibraryItem* item : world.FindObjectsOfType<LibraryItem>(true))
    if (item->colorImage && item->grayImage) item->MyUpdate();
  Toast::Say(kImportedMessage, kToastSeconds);
  return true;
}

}  // namespace tesserae
