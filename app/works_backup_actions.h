// The settings dialog's "Export my works" and "Import": the backup saved where the game
// saves what it shares, and a backup the player picks merged into this game's works.
// Each says how it went with a toast.
#pragma once
#include <string>

namespace tesserae {

class World;

struct WorksBackupActions {
  static constexpr float kToastSeconds = 2.0f;
  static constexpr const char* kImportedMessage = "Your works were imported";
  static constexpr const char* kExportFailedMessage = "Couldn't save the backup";

  static constexpr const char* kExportTitle = "Saving your works";
  static constexpr const char* kImportTitle = "Importing your works";

  // Starts the backup beside the game (ExportProgress shows it, and cancels it); the
  // frame that sees it written keeps it and says where, or that it could not.
  static void Export(World& world);
  // Moves a backup written at `temporary` to where it is kept, and says so: the path
  // kept at, empty (and toasted) when it could not be.
  static std::string Keep(World& world, const std::string& name, const std::string& temporary);
  // Asks for a file, then merges it.
  static void Import(World& world);
  // Merges the backup at `path` beside the game (ExportProgress shows it, and cancels it,
  // leaving the store and the data folder as they were); the frame that sees it read
  // merges it and shows what changed in the library, or says it is not a backup. False
  // when there is no store to merge into. With `ownsFile`, the file is removed after.
  static bool ImportFile(World& world, const std::string& path, bool ownsFile = false);
};

}  // namespace tesserae
