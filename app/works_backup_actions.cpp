#include "app/works_backup_actions.h"

#include <filesystem>

#include "engine/data_folder.h"
#include "engine/file_picker.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/share_sheet.h"
#include "engine/works_backup.h"
#include "engine/world.h"
#include "library/library_item.h"
#include "services/toast.h"

namespace tesserae {

namespace fs = std::filesystem;

std::string WorksBackupActions::Export(World& world) {
  const Services& s = world.services;
  const std::string name = WorksBackup::FileName();
  const std::string temporary = s.prefs && s.dataFolder && s.shareSheet ? s.shareSheet->TemporaryPathFor(name) : "";
  std::string error = "no folder to save in";
  if (temporary.empty() || !WorksBackup::Write(*s.prefs, *s.dataFolder, temporary, error)) {
    Log::Warning("Backup: not saved: " + error);
    Toast::Say(kExportFailedMessage, kToastSeconds);
    return {};
  }
#ifdef __EMSCRIPTEN__
  // A page has no folder of the player's: the browser downloads the file.
  if (!s.shareSheet->ShareWrittenFile(name, temporary)) {
    std::error_code ec;
    fs::remove(temporary, ec);
    Toast::Say(kExportFailedMessage, kToastSeconds);
    return {};
  }
  Log::Info("Backup: handed " + name + " to the browser");
  return name;
#else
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
  if (!result.error.empty()) Log::Warning("Backup: imported with a problem: " + result.error);
  Log::Info("Backup: imported " + std::to_string(result.values) + " values and " + std::to_string(result.files) +
            " files");
  for (LibraryItem* item : world.FindObjectsOfType<LibraryItem>(true))
    if (item->colorImage && item->grayImage) item->MyUpdate();
  Toast::Say(kImportedMessage, kToastSeconds);
  return true;
}

}  // namespace tesserae
