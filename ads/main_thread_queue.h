// Hands work from any thread to the main thread: Post from anywhere, Drain once a
// frame on the main thread. This is how advert SDK events reach the scene.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace tesserae {

class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  // Any thread. An empty task is dropped.
  void Post(Task task);
  // Main thread. Runs, in posting order, the tasks posted before the call; tasks they
  // post wait for the next Drain, so a handler never runs inside the one that queued
  // it. Returns how many ran.
  size_t Drain();
  size_t size() const;

  // A callback that, called on any thread, posts `handler` with its arguments to the
  // queue; nothing happens once the queue is gone. Arguments are copied.
  template <class... Args, class F>
  static std::function<void(Args...)> Bind(const std::shared_ptr<MainThreadQueue>& queue, F handler) {
    std::weak_ptr<MainThreadQueue> weak = queue;
    return [weak, handler = std::move(handler)](Args... args) {
      if (auto q = weak.lock())
        q->Post(
            [handler, tuple = std::make_tuple(std::decay_t<Args>(args)...)]() mutable { std::apply(handler, tuple); });
    };
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Task> tasks_;
};

}  // namespace tesserae
