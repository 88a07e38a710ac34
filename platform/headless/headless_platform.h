// The null backend: a world with every service it needs and no window. Frames run in
// fixed steps (60 Hz by default) as fast as the machine goes, so a run is exact and
// repeatable. Implements: preferences on disk, the data folder, HTTP, recorded audio
// and haptics. Lacks: pixels (renderer null), real sound, a file picker.
#pragma once
#include <memory>
#include <string>

#include "engine/data_folder.h"
#include "engine/http_client.h"
#include "engine/pref_store.h"
#include "engine/world.h"
#include "platform/headless/headless_devices.h"

namespace tesserae {

struct HeadlessOptions {
  std::string dataDir;  // empty: the usual data folder
  int width = 1080;
  int height = 1920;
  bool mobile = false;
  float pixelRatio = 1;  // screen pixels a CSS pixel
  float step = 1.0f / 60.0f;
  PrefStoreLimits prefsLimits;
};

class HeadlessPlatform {
 public:
  explicit HeadlessPlatform(const HeadlessOptions& options);
  ~HeadlessPlatform();

  World& world() { return *world_; }
  PrefStore& prefs() { return *prefs_; }
  DataFolder& dataFolder() { return *dataFolder_; }
  HttpClient& http() { return *http_; }
  HeadlessAudio& audio() { return *audio_; }
  HeadlessHaptics& haptics() { return *haptics_; }
  float step() const { return step_; }

  void RunFrames(long n);
  // Frames until `seconds` of game time have passed (rounded up to whole steps).
  void RunSeconds(double seconds);

 private:
  float step_;
  std::unique_ptr<DataFolder> dataFolder_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<World> world_;
  std::unique_ptr<HeadlessAudio> audio_;
  std::unique_ptr<HeadlessHaptics> haptics_;
};

}  // namespace tesserae
