/*
 * Passes a component's requests on to the World of the object that holds it: changes of activity,
 * and the starting and stopping of routines. An invoke is a routine started with a true third
 * argument, and the same flag picks invokes out again for cancelling. Nearly all of it needs
 * gameObject_ set; the calls that test it first do nothing or return 0 without it.
 */
#include "engine/component.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"

namespace tesserae {

Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // The flag is kept even while the object is inactive, but the world hears nothing then, as the
  // component's real activity has not changed.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed_) return;
  if (value)
    world().OnComponentActivated(this);
  else
    world().OnComponentDeactivated(this);
}

RoutineId Component::StartCoroutine(Routine routine) {
  if (!gameObject_ || !gameObject_->activeInHierarchy()) {
    Log::Warning("StartCoroutine refused: '" + (gameObject_ ? gameObject_->name : std::string("?")) + "' is inactive");
    return 0;
  }
  return world().StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) { world().StopRoutine(id); }
void Component::StopAllCoroutines() { world().StopRoutinesOf(this); }

namespace {
// Parameters are taken by value so that the coroutine frame owns them during the wait.
Routine InvokeAfter(std::function<void()> fn, double delay) {
  co_await WaitForSeconds{delay};
  fn();
}
}  // namespace

RoutineId Component::Invoke(std::function<void()> fn, double delay) {
  if (!gameObject_ || !gameObject_->activeInHierarchy()) return 0;
  return world().StartRoutine(this, InvokeAfter(std::move(fn), delay), true);
}

void Component::CancelInvoke() { world().StopRoutinesOf(this, true); }
bool Component::IsInvoking() const { return world().HasInvokes(this); }

}  // namespace tesserae
