// The gallery picker: asks the player for one image file. The answer comes later, on
// the main thread, as a path (empty when the player cancelled). Scripts and tests set
// the next answer in advance.
#pragma once
#include <functional>
#include <string>

namespace tesserae {

class FilePicker {
 public:
  using Callback = std::function<void(const std::string& path)>;
  virtual ~FilePicker() = default;
  virtual void PickImage(const std::string& title, const std::string& mimeType, int maxSize, Callback callback) = 0;
  // The next request is answered with `path` instead of asking (empty: cancelled).
  virtual void SetNextAnswer(const std::string& path) = 0;
};

}  // namespace tesserae
