// The data folder in the browser: an IndexedDB-backed folder (IDBFS) mounted and read
// in before the game starts (site/pre.js), written back after every change the game
// makes there (its files are written atomically, so a rename marks a change) and when
// the page is hidden or left. Where IndexedDB is unavailable or full the game goes on
// in memory, and the first failure is told once through onFirstFailure.
#pragma once
#include <functional>
#include <string>

namespace tesserae {

class WebStorage {
 public:
  static constexpr const char* kFolder = "/data";

  // Called once, at the first failure: before the game is built it waits until
  // Start() hands the game over.
  std::function<void(const std::string& reason)> onFirstFailure;

  static WebStorage& instance();
  // The game is up: a failure seen while it loaded is told now.
  void Start();
  // The page's word that storage failed (reading it in or writing it back).
  void Fail(const std::string& reason);
  bool failed() const { return failed_; }
  // Writes the folder back now (the page is being hidden or left).
  static void SyncNow();

 private:
  bool started_ = false;
  bool failed_ = false;
  bool told_ = false;
  std::string reason_;
  void Tell();
};

}  // namespace tesserae
