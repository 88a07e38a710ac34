#include "services/job_worker.h"

#include "engine/game_object.h"

namespace tesserae {

JobWorker* JobWorker::instance = nullptr;

JobWorker::~JobWorker() {
  if (instance == this) instance = nullptr;
}

void JobWorker::Awake() {
  // A copy on a second app object, already on its way out, leaves the live one be.
  if (!gameObject()->destroyed()) instance = this;
}

void JobWorker::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace tesserae
