// The share sheet of a desktop, which has none: the finished picture is saved where
// the player keeps pictures, and a toast says where.
//
// Implements: reading the last drawn frame from the renderer, saving it as
// "<name>-<local time>.png" in $XDG_PICTURES_DIR (when it is an absolute path) or
// ~/Pictures, created if missing, else in the data folder; the toast "Saved to <path>",
// or "Couldn't save the picture" when there is no frame (a backend that draws nothing)
// or no folder takes the file.
// Lacks: the message and subject (nothing shows them), any sharing to other apps.
#pragma once
#include <string>

#include "engine/share_sheet.h"

namespace tesserae {

class World;

class DesktopShareSheet : public ShareSheet {
 public:
  static constexpr float kToastSeconds = 1.5f;

  explicit DesktopShareSheet(World& world) : world_(world) {}

  // Empty: resolved at each capture (ResolvePicturesFolder).
  std::string picturesFolder;

  void CaptureAndShare(const std::string& fileName, const std::string& message, const std::string& subject) override;

  // $XDG_PICTURES_DIR when absolute, else $HOME/Pictures; empty when neither is known.
  static std::string ResolvePicturesFolder();
  // The path the capture was last saved to; empty when the last capture failed.
  const std::string& lastSavedPath() const { return lastSavedPath_; }

 private:
  World& world_;
  std::string lastSavedPath_;
};

}  // namespace tesserae
