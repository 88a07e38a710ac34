#include "engine/routine.h"

#include <exception>
#include <new>

#include "engine/log.h"
#include "engine/world.h"

namespace tesserae {

void Routine::promise_type::unhandled_exception() {
  // An awaited child hands its failure to the routine awaiting it.
  if (parent) {
    failure = std::current_exception();
    return;
  }
  // No routine throws across components; log and let the routine end. Memory running
  // out ends only the action the routine was doing, and the game says so.
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::bad_alloc& e) {
    Log::Error(std::string("routine ended: not enough memory (") + e.what() + ")");
    if (world && world->onOutOfMemory) world->onOutOfMemory();
  } catch (const std::exception& e) {
    Log::Error(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    Log::Error("routine ended by an unknown exception");
  }
}

namespace {
void BeginWait(Routine::Handle h, Routine::WaitKind kind) {
  auto& p = h.promise();
  p.waitKind = kind;
  if (p.world) {
    p.waitStart = p.world->time.time;
    p.waitFrame = p.world->time.frameCount;
  }
}
}  // namespace

bool Routine::await_suspend(Handle awaiting) noexcept {
  BeginWait(awaiting, WaitKind::Child);
  awaiting.promise().child = handle_;
  handle_.promise().parent = awaiting;
  handle_.promise().world = awaiting.promise().world;
  // Run the child at once up to its first wait, as starting a routine does; one that
  // finishes at once lets the caller go on without a frame's pause.
  handle_.resume();
  if (handle_.done()) {
    awaiting.promise().child = {};
    awaiting.promise().waitKind = WaitKind::None;
    return false;
  }
  return true;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
  BeginWait(h, Routine::WaitKind::Seconds);
  h.promise().waitSeconds = seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept { BeginWait(h, Routine::WaitKind::NextFrame); }

void EndOfFrame::await_suspend(Routine::Handle h) const noexcept { BeginWait(h, Routine::WaitKind::EndOfFrame); }

void WaitUntil::await_suspend(Routine::Handle h) const {
  BeginWait(h, Routine::WaitKind::Until);
  h.promise().until = predicate;
}

}  // namespace tesserae
