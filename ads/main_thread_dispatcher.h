// Drains a MainThreadQueue every frame, in its Update: the ads SDK's next-frame
// executor. Keep its object active, or the queue waits.
#pragma once
#include <memory>

#include "ads/main_thread_queue.h"
#include "engine/component.h"

namespace tesserae {

class MainThreadDispatcher : public Component {
 public:
  std::shared_ptr<MainThreadQueue> queue = std::make_shared<MainThreadQueue>();

 protected:
  void Update() override { queue->Drain(); }
};

}  // namespace tesserae
