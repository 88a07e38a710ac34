/*
 * Runs the app without a display for tests, by owning a headless platform and feeding it input.
 * Each input helper queues its events and then runs a frame, so the game sees one change at a
 * time. `Restart` and `Kill` replace the platform but keep the options, and with them the data
 * folder, so a test can check what survived.
 */
#include "support/headless_world.h"

#include <unistd.h>
#include <atomic>

#include "engine/log.h"
#include "engine/player_prefs.h"

namespace tesserae::testing {

std::string MakeTempDir(const std::string& prefix) {
  static std::atomic<int> counter{0};
  // The process id keeps test processes running side by side apart, and the counter separates
  // folders within one process.
  auto dir = std::filesystem::temp_directory_path() /
             (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left a folder of this name.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

HeadlessWorld::HeadlessWorld(HeadlessOptions options) : options_(std::move(options)) {
  Log::SetEcho(false);
  if (options_.dataDir.empty()) {
    // Stored back into the options so that later platforms open the same folder. Only a folder
    // made here is deleted at the end; one given by the caller stays.
    options_.dataDir = MakeTempDir();
    ownsDir_ = true;
  }
  dataDir_ = options_.dataDir;
  platform_ = std::make_unique<HeadlessPlatform>(options_);
}

HeadlessWorld::~HeadlessWorld() {
  // The platform goes first, so its shutdown still finds the folder in place.
  platform_.reset();
  if (ownsDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}

void HeadlessWorld::Restart() {
  // Assigning directly would build the new platform while the old one was still alive on the same
  // folder.
  platform_.reset();
  platform_ = std::make_unique<HeadlessPlatform>(options_);
}

void HeadlessWorld::Kill() {
  world().Abandon();  // a killed process writes nothing on its way out
  PlayerPrefs::Bind(nullptr);
  platform_.reset();
  platform_ = std::make_unique<HeadlessPlatform>(options_);
}

void HeadlessWorld::Down(float x, float y) {
  Vec2 p = ToScreen(x, y);
  if (world().application.isMobilePlatform) {
    world().input.QueueTouchDown(0, p);
  } else {
    // The move is queued before the press, so that the press lands at the new position.
    world().input.QueueMouseMove(p);
    world().input.QueueMouseButton(0, true);
  }
  Frames(1);
}

void HeadlessWorld::Move(float x, float y) {
  Vec2 p = ToScreen(x, y);
  if (world().application.isMobilePlatform)
    world().input.QueueTouchMove(0, p);
  else
    world().input.QueueMouseMove(p);
  Frames(1);
}

void HeadlessWorld::Up() {
  if (world().application.isMobilePlatform)
    world().input.QueueTouchUp(0);
  else
    world().input.QueueMouseButton(0, false);
  Frames(1);
}

void HeadlessWorld::Tap(float x, float y) {
  Down(x, y);
  Up();
}

void HeadlessWorld::Drag(float x1, float y1, float x2, float y2, int frames) {
  Down(x1, y1);
  for (int i = 1; i <= frames; ++i) {
    // With 10 frames t runs from 0.1 to 1, so the last move is exactly at the end point. Press and
    // release each add a frame, 12 in all.
    float t = static_cast<float>(i) / frames;
    Move(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
  }
  Up();
}

void HeadlessWorld::TouchDown(int finger, float x, float y) {
  world().input.QueueTouchDown(finger, ToScreen(x, y));
  Frames(1);
}
void HeadlessWorld::TouchMove(int finger, float x, float y) {
  world().input.QueueTouchMove(finger, ToScreen(x, y));
  Frames(1);
}
void HeadlessWorld::TouchUp(int finger) {
  world().input.QueueTouchUp(finger);
  Frames(1);
}
void HeadlessWorld::Key(KeyCode k) {
  world().input.QueueKey(k, true);
  // Without a frame between them, press and release would reach the game together.
  Frames(1);
  world().input.QueueKey(k, false);
  Frames(1);
}
void HeadlessWorld::Scroll(float dy) {
  world().input.QueueScroll({0, dy});
  Frames(1);
}

}  // namespace tesserae::testing
