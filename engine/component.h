// Behaviour attached to a scene object. The world calls, in this order:
//   Awake      when the component is added to an active object (or when its object
//              first becomes active)
//   OnEnable   each time it becomes active and enabled
//   Start      once, at the start of the first frame after it became active and enabled
//   Update / LateUpdate   every frame while active and enabled (after Start)
//   OnDisable  each time it stops being active and enabled
//   OnDestroy  at the end of the frame in which it (or its object) was destroyed
//   OnApplicationPause(bool)  on app pause and resume, to every active component
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/routine.h"

namespace tesserae {

class GameObject;
class Transform;
class World;

using RoutineId = uint64_t;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }

  // Starts a routine owned by this component (it ends with the object's activity).
  // Refused, with a warning, while the object is inactive.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();
  // Calls `fn` once after `delay` seconds of game time; an invoke is a routine, so it
  // dies with the object's activity too.
  RoutineId Invoke(std::function<void()> fn, double delay);
  void CancelInvoke();
  bool IsInvoking() const;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyed_ = false;
  bool pendingStart_ = false;
  bool pendingDestroy_ = false;
  size_t registryIndex_ = 0;
};

}  // namespace tesserae
