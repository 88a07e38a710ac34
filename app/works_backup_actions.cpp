#include "app/works_backup_actions.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "board/time_lapse_recording.h"

#include "engine/bit_string.h"
#include "engine/data_folder.h"
#include "engine/file_io.h"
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

// What a picture's recording is made to agree with: finished (every recorded tile
// painted), or its stored progress.
struct PictureState {
  bool complete = false;
  std::optional<BitString> progress;
  bool operator==(const PictureState&) const = default;
};

PictureState StateIn(const PrefValues& values, const std::string& picture) {
  PictureState state;
  auto status = values.find("item_status_" + picture);
  const std::string* text = status == values.end() ? nullptr : std::get_if<std::string>(&status->second);
  state.complete = text && *text == "complete";
  if (auto progress = values.find("game_progress_" + picture); !state.complete && progress != values.end()) {
    if (const auto* bits = std::get_if<BitString>(&progress->second))
      state.progress = *bits;
    else if (const auto* digits = std::get_if<std::string>(&progress->second))
      state.progress = BitString::FromDigits(*digits);
  }
  return state;
}

// A picture the import added tiles to or finished gets them in its recording, as if
// painted after what it holds: first the backup's recorded paints it lacks, in the
// backup's order, then any tile the stored progress has that neither recorded. Without
// them its replay would show them painted before the first paint.
void AddImportedPaints(const DataFolder& folder, const PictureState& state, const std::string& picture,
                       std::span<const uint8_t> backupRecording) {
  const std::string file = TimeLapseRecording::FileName(picture);
  std::optional<uint32_t> tiles;
  if (folder.Exists(file))
    if (auto bytes = folder.ReadFile(file)) tiles = TimeLapseRecording::TileCountOf(*bytes);
  if (!tiles) tiles = TimeLapseRecording::TileCountOf(backupRecording);
  // A finished picture keeps no progress: every tile recorded anywhere is painted.
  const std::optional<BitString>& progress = state.progress;
  if (!state.complete) {
    if (!progress) return;
    if (!tiles) tiles = static_cast<uint32_t>(progress->size());
  }
  if (!tiles || *tiles == 0) return;

  TimeLapseRecording recording;
  recording.Open(&folder, picture, *tiles);
  std::vector<bool> recorded(*tiles);
  for (uint32_t tile : recording.paints()) recorded[tile] = true;
  auto add = [&](uint32_t tile) {
    if (recorded[tile] || (progress && (tile >= progress->size() || !progress->Get(tile)))) return;
    recorded[tile] = true;
    recording.Record(tile);
  };
  std::string error;
  if (!backupRecording.empty())
    if (auto theirs = TimeLapseRecording::Decode(backupRecording, *tiles, error))
      for (uint32_t tile : theirs->paints) add(tile);
  if (progress)
    for (uint32_t tile = 0; tile < *tiles && tile < progress->size(); ++tile) add(tile);
  const size_t added = recording.pendingCount();
  if (added > 0 && recording.Flush())
    Log::Info("Backup: " + std::to_string(added) + " imported paint(s) added to " + file);
}

std::vector<uint8_t> ReadStaged(const std::string& path) {
  std::string error;
  if (path.empty()) return {};
  auto bytes = FileIo::ReadAll(path, DataFolder::kMaxReadBytes, error);
  return bytes ? std::move(*bytes) : std::vector<uint8_t>();
}

// A file as it was seen: a paint flushed since changes its length and time.
struct Seen {
  bool exists = false;
  uintmax_t size = 0;
  fs::file_time_type time{};
  bool operator==(const Seen&) const = default;
};

Seen SeenAt(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::is_regular_file(status)) return {};
  Seen seen{true, fs::file_size(path, ec), fs::last_write_time(path, ec)};
  return ec ? Seen{} : seen;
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
                                         if (path.empty()) return;
#ifdef __EMSCRIPTEN__
                                         // The chooser's copy goes when this returns; the
                                         // import reads it for many frames.
                                         const std::string kept = path + ".importing";
                                         std::error_code ec;
                                         fs::rename(path, kept, ec);
                                         if (!ec) {
                                           ImportFile(world, kept, true);
                                           return;
                                         }
#endif
                                         ImportFile(world, path);
                                       });
}

namespace {

// Removes what an import leaves, off the frame.
class TidyJob : public BackgroundJob {
 public:
  TidyJob(std::string folder, std::string file) : folder_(std::move(folder)), file_(std::move(file)) {
    title = WorksBackupActions::kImportTitle;
  }
  bool Step() override {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
    if (!file_.empty()) fs::remove(file_, ec);
    return false;
  }
  float Progress() const override { return 1; }
  void Finish() override {}

 private:
  std::string folder_, file_;
};

// The import made beside the game: the backup read, checked and its files staged a file
// at a time, then each merged picture's recording made ready in a folder of the
// staging's, all from the values as they were at the tap. The frame that sees it done
// merges the store's values as they are then and moves the files into place; a
// recording made ready from what has changed since (a paint meanwhile) is made again
// there. Dropped before that, nothing of it is seen.
class ImportJob : public BackgroundJob {
 public:
  ImportJob(World& world, std::string path, bool ownsFile)
      : world_(world),
        path_(std::move(path)),
        ownsFile_(ownsFile),
        folder_(*world.services.dataFolder),
        reader_(path_, folder_),
        values_(world.services.prefs->Values()) {
    title = WorksBackupActions::kImportTitle;
  }
  // Cancelled, it leaves what it staged, removed as after a merge.
  ~ImportJob() override { Tidy(); }

  bool Step() override {
    if (!reader_.done()) {
      if (reader_.Next()) return true;
      if (!reader_.isBackup()) return false;
      WorksBackup::MergeValues(values_, reader_.values(), pictures_);
      return !pictures_.empty();
    }
    if (next_ < pictures_.size()) Prepare(pictures_[next_++]);
    return next_ < pictures_.size();
  }
  float Progress() const override {
    const float pictures = static_cast<float>(next_) / static_cast<float>(std::max<size_t>(pictures_.size(), 1));
    return 0.8f * reader_.progress() + 0.2f * pictures;
  }
  void Finish() override {
    const bool merged = Apply();
    Tidy();
    if (!merged) {
      Log::Warning("Backup: " + path_ + " is not a backup: " + result_.error);
      Toast::Say(WorksBackup::kNotABackupMessage, WorksBackupActions::kToastSeconds);
      return;
    }
    if (!result_.error.empty()) Log::Warning("Backup: imported with a problem: " + result_.error);
    Log::Info("Backup: imported " + std::to_string(result_.values) + " values and " + std::to_string(result_.files) +
              " files");
    for (LibraryItem* item : world_.FindObjectsOfType<LibraryItem>(true))
      if (item->colorImage && item->grayImage) item->MyUpdate();
    Toast::Say(WorksBackupActions::kImportedMessage, WorksBackupActions::kToastSeconds);
  }

  // Main thread: the files moved into place, then the values merged; false when it is
  // not a backup. The files go first, as the board flushes a recording before its
  // progress: a kill between leaves the folder ahead of the store, which the next open
  // of a picture trims its recording to, never the store ahead of the recording.
  bool Apply() {
    const Services& s = world_.services;
    const DataFolder& folder = *s.dataFolder;
    PrefValues merged = s.prefs->Values();  // a picture's bits shared, not copied
    std::vector<WorksBackup::Change> changes;
    result_ = reader_.Plan(merged, changes);
    if (!result_.isBackup) return false;
    // A recording made ready from what the folder and the store still hold replaces the
    // folder's (or the backup's restored whole); any other is made here from the merge.
    std::set<std::string, std::less<>> merging, placed;
    for (const WorksBackup::MergedPicture& picture : result_.pictures) merging.insert(picture.name);
    for (Ready& ready : ready_) {
      if (ready.made.empty() || !merging.contains(ready.picture) || SeenAt(FolderPath(ready.picture)) != ready.seen ||
          StateIn(merged, ready.picture) != ready.state)
        continue;
      std::error_code ec;
      fs::rename(ready.made, FolderPath(ready.picture), ec);
      if (ec) continue;
      placed.insert(ready.picture);
      if (!ready.seen.exists) ++result_.files;
    }
    std::set<std::string, std::less<>> recordings;
    for (const std::string& picture : placed) recordings.insert(TimeLapseRecording::FileName(picture));
    reader_.PlaceFiles(result_, recordings);
    for (const WorksBackup::MergedPicture& picture : result_.pictures) {
      if (placed.contains(picture.name)) continue;
      const std::string file = TimeLapseRecording::FileName(picture.name);
      AddImportedPaints(folder, StateIn(merged, picture.name), picture.name, ReadStaged(reader_.StagedPath(file)));
    }
    reader_.SyncFolder();
    PrefValues().swap(merged);
    WorksBackup::ApplyChanges(*s.prefs, std::move(changes));
    // Written beside the game as a paint's commit is, in one transaction.
    s.prefs->Commit();
    return true;
  }

 private:
  // A picture's recording as the merge would leave it, made in the scratch folder.
  struct Ready {
    std::string picture;
    Seen seen;           // the folder's recording it was made from
    PictureState state;  // what it was made to agree with
    std::string made;    // its path; empty when there is none to move
  };

  // What is left of the staging and the chooser's copy can be large: removed beside the
  // game where it still runs jobs (main thread: a cancel or the merge's frame).
  void Tidy() {
    if (!reader_.staged() && !ownsFile_) return;
    auto tidy = std::make_unique<TidyJob>(reader_.ReleaseStaging(), ownsFile_ ? path_ : "");
    ownsFile_ = false;
    if (ExportProgress::instance)
      ExportProgress::Run(std::move(tidy));
    else
      tidy->Step();
  }

  std::string FolderPath(const std::string& picture) const {
    return folder_.Path(TimeLapseRecording::FileName(picture)).value_or("");
  }

  void Prepare(const std::string& picture) {
    const std::string scratch = reader_.ScratchFolder();
    if (scratch.empty()) return;
    try {
      const DataFolder& folder = folder_;
      const std::string file = TimeLapseRecording::FileName(picture);
      Ready ready{picture, SeenAt(FolderPath(picture)), StateIn(values_, picture), {}};
      DataFolder made(scratch);
      // What the folder will hold when the values are merged: its own recording, or
      // else the backup's restored whole.
      std::vector<uint8_t> theirs = ReadStaged(reader_.StagedPath(file));
      if (ready.seen.exists) {
        auto ours = folder.ReadFile(file);
        if (!ours || !made.WriteFile(file, *ours)) return;
      } else if (!theirs.empty()) {
        if (!made.WriteFile(file, theirs)) return;
        theirs.clear();
      }
      AddImportedPaints(made, ready.state, picture, theirs);
      if (made.Exists(file)) ready.made = *made.Path(file);
      ready_.push_back(std::move(ready));
    } catch (const std::exception& e) {  // out of memory: the frame that merges makes it
      Log::Warning(std::string("Backup: a recording is left to the merge: ") + e.what());
    }
  }

  World& world_;
  std::string path_;
  bool ownsFile_;
  DataFolder folder_;  // a copy: the worker touches nothing of the world's
  WorksBackup::Reader reader_;
  PrefValues values_;  // the store's at the tap, then as the merge would leave them
  std::vector<std::string> pictures_;
  size_t next_ = 0;
  std::vector<Ready> ready_;
  WorksBackup::ImportResult result_;
};

}  // namespace

bool WorksBackupActions::ImportFile(World& world, const std::string& path, bool ownsFile) {
  const Services& s = world.services;
  if (!s.prefs || !s.dataFolder) {
    Log::Warning("Backup: this game keeps no store to import into");
    if (ownsFile) {
      std::error_code ec;
      fs::remove(path, ec);
    }
    return false;
  }
  ExportProgress::Run(std::make_unique<ImportJob>(world, path, ownsFile));
  return true;
}

}  // namespace tesserae
