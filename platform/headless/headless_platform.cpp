/*
 * Builds a windowless world, lends it the services, and advances it in equal steps. The world
 * holds plain pointers to services this object owns, so they must outlive it.
 */
#include "platform/headless/headless_platform.h"

#include <cmath>

#include "engine/log.h"
#include "engine/player_prefs.h"

namespace tesserae {

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& options) : step_(options.step) {
  dataFolder_ = std::make_unique<DataFolder>(options.dataDir);
  dataFolder_->Ensure();
  auto prefsPath = dataFolder_->Path("tesserae.db");
  prefs_ = std::make_unique<PrefStore>(prefsPath.value_or(std::string()), options.prefsLimits);
  prefs_->Load();
  http_ = std::make_unique<HttpClient>();
  world_ = std::make_unique<World>();
  audio_ = std::make_unique<HeadlessAudio>(*world_);
  haptics_ = std::make_unique<HeadlessHaptics>(*world_);
  World& w = *world_;
  w.screen.width = options.width;
  w.screen.height = options.height;
  w.screen.pixelRatio = options.pixelRatio > 0 ? options.pixelRatio : 1;
  w.screen.safeArea = {0, 0, static_cast<float>(options.width), static_cast<float>(options.height)};
  w.application.isMobilePlatform = options.mobile;
  w.services.prefs = prefs_.get();
  w.services.http = http_.get();
  w.services.dataFolder = dataFolder_.get();
  w.services.audio = audio_.get();
  w.services.haptics = haptics_.get();
  PlayerPrefs::Bind(prefs_.get());
}

HeadlessPlatform::~HeadlessPlatform() {
  world_->Shutdown();
  http_->Shutdown();
  // Members are destroyed in reverse order, which would take audio and haptics before the world
  // that points at them; hence the early reset.
  world_.reset();
  if (PlayerPrefs::store() == prefs_.get()) PlayerPrefs::Bind(nullptr);
}

void HeadlessPlatform::RunFrames(long n) {
  for (long i = 0; i < n && !world_->application.quitRequested; ++i) world_->Step(step_);
}

// At the default step, 1 second gives 60 frames and 1.01 seconds 61. The small subtraction keeps a
// rounding excess under a millionth of a step from adding a frame.
void HeadlessPlatform::RunSeconds(double seconds) { RunFrames(static_cast<long>(std::ceil(seconds / step_ - 1e-6))); }

}  // namespace tesserae
