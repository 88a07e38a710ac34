/*
 * Awake uses the gameMaster hook to supply a missing app object, and Start announces sceneName to
 * JobWorker's listeners.
 */
#include "services/base_controller.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "services/game_master.h"
#include "services/job_worker.h"

namespace tesserae {

void BaseController::Awake() {
  // An unset hook is skipped, because an empty std::function must not be called.
  if (!GameMaster::instance && gameMaster) gameMaster(world());
}

void BaseController::Start() {
  if (!JobWorker::instance) {
    Log::Warning("No JobWorker when scene '" + sceneName + "' started; nobody hears it");
    return;
  }
  if (JobWorker::instance->onEnterScene.listenerCount() > 0) JobWorker::instance->onEnterScene.Invoke(sceneName);
}

void BaseController::OnApplicationPause(bool /*paused*/) { Log::Info("On Application Pause"); }

}  // namespace tesserae
