/*
 * A mutex-guarded task list that is emptied in whole batches.
 */
#include "ads/main_thread_queue.h"

namespace tesserae {

void MainThreadQueue::Post(Task task) {
  if (!task) return;
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

size_t MainThreadQueue::Drain() {
  std::vector<Task> batch;
  {
    // The lock covers only the swap: a task that posts while running would otherwise block on
    // mutex_.
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
  }
  for (Task& task : batch) task();
  return batch.size();
}

size_t MainThreadQueue::size() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace tesserae
