/*
 * Schedule moves the task into a coroutine started on the host; DoTask keeps it across the wait
 * and then calls it.
 */
#include "services/timer.h"

#include "engine/component.h"
#include "engine/log.h"

namespace tesserae {

Component* Timer::behaviour = nullptr;

void Timer::Schedule(Component* _behaviour, float delay, Task task) {
  if (!_behaviour) {
    Log::Error("Timer.Schedule without a host: nothing scheduled");
    return;
  }
  behaviour = _behaviour;
  _behaviour->StartCoroutine(DoTask(std::move(task), delay));
}

Routine Timer::DoTask(Task task, float delay) {
  co_await WaitForSeconds{delay};
  // An empty std::function would throw when called.
  if (task) task();
}

}  // namespace tesserae
