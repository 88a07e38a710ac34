// The share sheet of a desktop, which has none: the finished picture is saved where
// the player keeps pictures, and a toast says where.
//
// Implements: reading the last drawn frame from the renderer, saving it as
// "<name>-<local time>.png" in $XDG_PICTURES_DIR (when it is an absolute path) or
// ~/Pictures, created if missing, else in the data folder; the toast "Saved to <path>",
// or "Couldn't save the picture" when there is no frame (a backend that draws nothing)
// or no folder takes the file.
// Files the game made (ShareFile) go to the same folder under their own extension.
// Lacks: the message and subject (nothing shows them), any sharing to other apps.
#pragma once
#include <functional>
#include <string>
#include <vector>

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
  // Saves the file as "<stem>-<local time>.<extension>" beside the captures, with the
  // same toasts.
  bool ShareFile(const std::string& fileName, std::span<const uint8_t> bytes) override;
  // A hidden ".NAME-….part" in the first folder that can be made, renamed to
  // "<stem>-<local time>.<extension>" by ShareWrittenFile, with the same toasts.
  std::string TemporaryPathFor(const std::string& fileName) override;
  bool ShareWrittenFile(const std::string& fileName, const std::string& temporaryPath) override;

  // $XDG_PICTURES_DIR when absolute, else $HOME/Pictures; empty when neither is known.
  static std::string ResolvePicturesFolder();
  // The path the capture was last saved to; empty when the last capture failed.
  const std::string& lastSavedPath() const { return lastSavedPath_; }

 private:
  // Tries the pictures folder, then the data folder; toasts where it went.
  bool SaveSomewhere(const std::string& stem, const std::string& ext,
                     const std::function<bool(const std::string&)>& save);
  // The pictures folder, then the data folder.
  std::vector<std::string> Folders() const;
  int temporaries_ = 0;
  World& world_;
  std::string lastSavedPath_;
};

}  // namespace tesserae
