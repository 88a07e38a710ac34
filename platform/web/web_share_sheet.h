// Sharing in the browser: the drawn frame as a PNG file, or a file the game made (the
// time-lapse GIF, the clean PNG, the printable sheet), handed to the Web Share API
// where the browser can share files (phones), else downloaded under its name.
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
  // The file last handed to the page; empty when the last capture failed.
  const std::string& lastPath() const { return lastPath_; }

 private:
  World& world_;
  std::string lastPath_;
};

}  // namespace tesserae
