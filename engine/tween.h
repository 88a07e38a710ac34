// Tweens: a float, a position or a scale moved over time, ease-out sine unless told
// otherwise. A tween belongs to a host object: it waits while the host is inactive and
// ends silently when the host is destroyed. A new move or scale on an object replaces
// the one running on it, so repeated calls never fight.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math.h"

namespace tesserae {

class GameObject;
class Component;

enum class Ease { Linear, EaseOutSine, EaseInSine, EaseInOutSine, EaseOutQuad, EaseOutBack };
float Evaluate(Ease ease, float t);

using TweenId = uint64_t;

struct TweenOptions {
  float delay = 0;
  Ease ease = Ease::EaseOutSine;
  std::function<void()> onComplete = nullptr;
};

class TweenRunner {
 public:
  TweenId ValueTo(GameObject* host, float from, float to, float time, std::function<void(float)> onUpdate,
                  TweenOptions options = {});
  // Moves the object's world position.
  TweenId MoveTo(GameObject* target, Vec3 to, float time, TweenOptions options = {});
  TweenId ScaleTo(GameObject* target, Vec3 to, float time, TweenOptions options = {});
  void Stop(TweenId id);
  void StopAll(GameObject* host);
  bool IsRunning(GameObject* host) const;
  size_t count() const;  // running or waiting

  void Update(float dt);
  void ForgetObject(GameObject* o);
  void ForgetComponent(Component*) {}

 private:
  enum class Kind { Value, Move, Scale };
  struct Tween {
    TweenId id;
    Kind kind;
    GameObject* host;
    Vec3 from, to;
    bool fromCaptured = false;
    float time, elapsed = 0;
    TweenOptions options;
    std::function<void(float)> onUpdate;
    bool dead = false;
  };
  TweenId Add(Tween t);
  std::vector<Tween> tweens_;
  TweenId nextId_ = 1;
  bool updating_ = false;
};

}  // namespace tesserae
