// Runs a callback once, `delay` seconds of game time later, as a routine on a host
// component: it dies with the host's object. A delay of 0 runs it on the next frame,
// never inside Schedule. No handle and no cancel: a task checks its own state.
#pragma once
#include <functional>

#include "engine/routine.h"

namespace tesserae {

class Component;

class Timer {
 public:
  using Task = std::function<void()>;
  static Component* behaviour;  // the host of the latest Schedule call
  static void Schedule(Component* _behaviour, float delay, Task task);
  static Routine DoTask(Task task, float delay);
};

}  // namespace tesserae
