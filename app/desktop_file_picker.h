// The gallery picker of a desktop: the system's file chooser, filtered to the asked
// type, or a file dropped on the window.
//
// Implements: zenity, else kdialog, found on the search path and started as a child
// process with an argument list (never through a shell), its stdin and stderr on
// /dev/null and its stdout read without blocking; Poll, once a frame on the main
// thread, reads the chooser's answer and runs the callbacks, so the frame loop never
// waits for the player. A file dropped on the window answers the waiting pick
// (AnswerPending) and closes the chooser. SetNextAnswer answers the next request on
// the next Poll without asking. A request while one waits takes its place: the
// older one is answered as cancelled and an open chooser now answers the newer.
// Lacks: permissions (a desktop has none), previews, several files at once, any
// chooser other than the two above. Without a chooser (none installed, no display,
// or turned off for headless runs) a request waits for a drop or a newer request; one
// warning says so, and each such request calls onNoChooser.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/file_picker.h"

namespace tesserae {

struct DesktopFilePickerOptions {
  // False: only SetNextAnswer and AnswerPending answer (headless runs, tests).
  bool useSystemChooser = true;
  // Where the chooser is looked for, ':'-separated like $PATH; empty: $PATH. Only
  // absolute directories are searched.
  std::string searchPath;
  // A chooser needs a display ($DISPLAY or $WAYLAND_DISPLAY); tests of the process
  // handling turn the check off.
  bool requireDisplay = true;
  // Told each time a request finds no chooser to start (the game shows a toast).
  std::function<void()> onNoChooser;
};

class DesktopFilePicker : public FilePicker {
 public:
  // The chooser's output is a path; anything past this is dropped.
  static constexpr size_t kMaxAnswerBytes = 64 * 1024;
  // What the player is told when no chooser can start.
  static constexpr const char* kNoChooserMessage = "No file chooser could start. Drop a PNG or JPEG on the window.";

  explicit DesktopFilePicker(DesktopFilePickerOptions options = DesktopFilePickerOptions());
  ~DesktopFilePicker() override;  // a chooser still open is killed and reaped
  DesktopFilePicker(const DesktopFilePicker&) = delete;
  DesktopFilePicker& operator=(const DesktopFilePicker&) = delete;

  void PickImage(const std::string& title, const std::string& mimeType, int maxSize, Callback callback) override;
  void SetNextAnswer(const std::string& path) override;

  // A file dropped on the window: answers the waiting pick with `path` on the next
  // Poll and closes the chooser. False, and nothing happens, when no pick waits.
  bool AnswerPending(const std::string& path);

  // Call once a frame on the main thread. Callbacks run here, never inside PickImage.
  void Poll();
  // Blocks until the open chooser exits, then polls. For tests and tools only: a
  // frame loop must not wait for the player.
  void WaitForChooser();

  bool pending() const { return static_cast<bool>(pending_); }
  bool chooserRunning() const { return chooser_.pid > 0; }

  // What is started, for the chooser found: the program's path and its arguments
  // (argv[0] included). Empty when there is none.
  std::vector<std::string> ChooserCommand(const std::string& title, const std::string& mimeType) const;
  // The first absolute directory of `searchPath` holding an executable `name`; empty
  // when none does.
  static std::string FindProgram(const std::string& name, const std::string& searchPath);
  // A chooser's filter for a MIME type: a label and its patterns ("PNG images",
  // "*.png *.PNG"); no patterns for a type it does not know.
  static std::pair<std::string, std::string> FilterFor(const std::string& mimeType);

 private:
  struct Chooser {
    int pid = -1;
    int fd = -1;  // read end of its stdout
    std::string output;
  };
  void StartChooser(const std::string& title, const std::string& mimeType);
  // Reads what the chooser wrote; when it has exited, reaps it and answers.
  void ReadChooser(bool block);
  void Answer(const std::string& path);
  void ReapDying();

  DesktopFilePickerOptions options_;
  Callback pending_;
  std::optional<std::string> nextAnswer_;
  // Answers to hand over on the next Poll, in order.
  std::vector<std::pair<Callback, std::string>> due_;
  Chooser chooser_;
  std::vector<int> dying_;  // choosers closed for a drop, reaped as they exit
  bool warnedNoChooser_ = false;
};

}  // namespace tesserae
