// The native share plugin: capture the screen into an image file and hand it to the
// system's share sheet with a message and a subject. A desktop has no share sheet;
// its implementation saves the capture where the player keeps pictures and says where.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace tesserae {

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // Called at the end of a frame, once the frame has been drawn.
  virtual void CaptureAndShare(const std::string& fileName, const std::string& message, const std::string& subject) = 0;
  // Hands a file the game made (a GIF, a PNG) to the share sheet under `fileName`
  // (a plain name with its extension). False where the platform cannot share files.
  virtual bool ShareFile(const std::string& fileName, std::span<const uint8_t> bytes) {
    (void)fileName;
    (void)bytes;
    return false;
  }
  // A big file made off the main thread is written by its worker, not here:
  // TemporaryPathFor (main thread) names a file that does not exist yet, beside where
  // `fileName` will go, for the worker to write; ShareWrittenFile (main thread, once it
  // is written) hands it on as ShareFile would, moving it into place. Empty, and false,
  // where the platform takes only bytes (the caller then uses ShareFile).
  virtual std::string TemporaryPathFor(const std::string& fileName) {
    (void)fileName;
    return {};
  }
  virtual bool ShareWrittenFile(const std::string& fileName, const std::string& temporaryPath) {
    (void)fileName;
    (void)temporaryPath;
    return false;
  }
};

}  // namespace tesserae
