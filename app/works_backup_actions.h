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

  // The path saved to; empty (and toasted) when nothing was saved.
  static std::string Export(World& world);
  // Asks for a file, then merges it.
  static void Import(World& world);
  // Merges the backup at `path` and shows what changed in the library.
  static bool ImportFile(World& world, const std::string& path);
};

}  // namespace tesserae
