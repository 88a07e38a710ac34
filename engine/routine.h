// Routines: C++20 coroutines run by the world on a host component. A routine runs
// at once up to its first co_await, then resumes on later frames. It ends silently
// when its host's object is deactivated or destroyed; its frame is destroyed then,
// so locals are cleaned up but nothing after the co_await runs.
//
//   Routine Blink(Image* img) { for (;;) { img->enabled = !img->enabled; co_await WaitForSeconds{0.5f}; } }
//   host->StartCoroutine(Blink(img));
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/coroutine.h"

namespace tesserae {

class World;
struct RoutineWait;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, Until, Child };

  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double waitStart = 0;    // game time the wait began
    double waitSeconds = 0;  // for Seconds
    long waitFrame = 0;      // frame in which the wait began
    std::function<bool()> until;
    Handle child;  // a nested routine being awaited (owned by the awaiter's Routine)
    Handle parent;
    World* world = nullptr;
    std::exception_ptr failure;  // what ended an awaited child, for its parent to rethrow

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it as a child: the awaiting routine resumes when it ends.
  // A child ended by an exception throws it on in the awaiting routine, so the whole
  // action stops there rather than going on after a step that did not happen.
  bool await_ready() const noexcept { return done(); }
  bool await_suspend(Handle awaiting) noexcept;
  void await_resume() const {
    if (handle_ && handle_.promise().failure) std::rethrow_exception(handle_.promise().failure);
  }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Resume once `seconds` of game time have passed, never in the frame it was asked.
struct WaitForSeconds {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Resume in the routine phase of the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Resume at the end of this frame, after rendering.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Hands a routine the world it runs in, without a pause: `World* w = co_await HostWorld{};`.
struct HostWorld {
  World* world = nullptr;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) noexcept {
    world = h.promise().world;
    return false;
  }
  World* await_resume() const noexcept { return world; }
};

// Resume on the first routine phase in which the predicate holds.
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace tesserae
