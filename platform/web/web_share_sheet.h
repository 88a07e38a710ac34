// Sharing in the browser: the drawn frame as a PNG file, or a file the game made (the
// time-lapse GIF, the clean PNG, the printable sheet, a backup), handed to the Web
// Share API where the browser can share files (phones), else downloaded under its
// name. A written file is read by the page and removed from memory at once.
//
// Lacks: a word back on whether the player finished sharing (the browser keeps it).
#pragma once
#include <string>

#include "engine/share_sheet.h"

namespace tesserae {

class World;

class WebShareSheet : public ShareSheet {
 public:
  static constexpr const char* kFolder = "/tmp/share";

  explicit WebShareSheet(World& world) : world_(world) {}
  void CaptureAndShare(const std::string& fileName, const std::string& message, const std::string& subject) override;
  bool ShareFile(const std::string& fileName, std::span<const uint8_t> bytes) override;
  std::string TemporaryPathFor(const std::string& fileName) override;
  bool ShareWrittenFile(const std::string& fileName, const std::string& temporaryPath) override;
  // The file last handed to the page; empty when the last capture failed.
  const std::string& lastPath() const { return lastPath_; }

 private:
  World& world_;
  std::string lastPath_;
  int temporaries_ = 0;
};

}  // namespace tesserae
