// A headless world for tests: a fresh data folder, a bound preference store, and
// input helpers in screen pixels with the origin at the TOP-left (as a player and
// the automation script see the screen). One state change a frame, fixed 60 Hz steps.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/headless/headless_platform.h"

namespace tesserae::testing {

std::string MakeTempDir(const std::string& prefix = "tesserae-test");

class HeadlessWorld {
 public:
  explicit HeadlessWorld(HeadlessOptions options = {});
  ~HeadlessWorld();

  World& world() { return platform_->world(); }
  HeadlessPlatform& platform() { return *platform_; }
  PrefStore& prefs() { return platform_->prefs(); }
  const std::string& dataDir() const { return dataDir_; }
  double time() { return world().time.time; }

  void Frames(long n = 1) { platform_->RunFrames(n); }
  void Seconds(double s) { platform_->RunSeconds(s); }

  // Mouse (desktop) or finger 0 (mobile), by the world's platform flag.
  void Down(float x, float y);
  void Move(float x, float y);
  void Up();
  void Tap(float x, float y);
  // A drag in `frames` even steps, pressing and releasing included.
  void Drag(float x1, float y1, float x2, float y2, int frames = 10);
  void TouchDown(int finger, float x, float y);
  void TouchMove(int finger, float x, float y);
  void TouchUp(int finger);
  void Key(KeyCode k);
  void Scroll(float dy);

  // Quits the app cleanly (quit hooks, store flushed) and starts it again on the
  // same data folder.
  void Restart();
  // The app is killed: nothing is flushed; then it starts again on the same folder.
  void Kill();

 private:
  Vec2 ToScreen(float x, float y) { return {x, static_cast<float>(world().screen.height) - y}; }
  HeadlessOptions options_;
  std::string dataDir_;
  bool ownsDir_ = false;
  std::unique_ptr<HeadlessPlatform> platform_;
};

}  // namespace tesserae::testing
