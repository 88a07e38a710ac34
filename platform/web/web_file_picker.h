// The gallery picker in the browser: the page's file chooser (PNG and JPEG, where a
// phone may offer its camera; any file for a backup). The chosen file is copied into
// the in-memory file system and its path is the answer, on the main loop (Poll, once
// a frame); the copy is removed when the callback returns, so a taker reads it there.
//
// Lacks: a size limit before the copy (the browser holds the file anyway; the game
// scales it down after decoding).
#pragma once
#include <optional>
#include <string>

#include "engine/file_picker.h"

namespace tesserae {

class WebFilePicker : public FilePicker {
 public:
  static constexpr const char* kFolder = "/tmp/picked";

  WebFilePicker();
  ~WebFilePicker() override;

  void PickImage(const std::string& title, const std::string& mimeType, int maxSize, Callback callback) override;
  void SetNextAnswer(const std::string& path) override;
  // Runs the waiting callback once its answer is in.
  void Poll();
  // The page's answer: a path, or empty when the player cancelled.
  void Answer(const std::string& path);

  bool pending() const { return static_cast<bool>(callback_); }

 private:
  Callback callback_;
  std::optional<std::string> answer_;
  std::optional<std::string> nextAnswer_;
};

}  // namespace tesserae
