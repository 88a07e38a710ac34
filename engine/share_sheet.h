// The native share plugin: capture the screen into an image file and hand it to the
// system's share sheet with a message and a subject. A desktop has no share sheet;
// its implementation saves the capture where the player keeps pictures and says where.
#pragma once
#include <string>

namespace tesserae {

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // Called at the end of a frame, once the frame has been drawn.
  virtual void CaptureAndShare(const std::string& fileName, const std::string& message, const std::string& subject) = 0;
};

}  // namespace tesserae
