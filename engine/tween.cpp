/*
 * Advances tweens held in one list: Add appends, Update steps each one and writes its value to the
 * host or a callback. Stopping or replacing a tween only marks it dead, and the sweep at the end
 * of Update removes it, so callbacks may stop and add tweens while the loop is indexing the list.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/game_object.h"

namespace tesserae {

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float halfPi = std::numbers::pi_v<float> / 2;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::EaseOutSine:
      return std::sin(t * halfPi);
    case Ease::EaseInSine:
      return 1 - std::cos(t * halfPi);
    case Ease::EaseInOutSine:
      return -(std::cos(std::numbers::pi_v<float> * t) - 1) / 2;
    case Ease::EaseOutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::EaseOutBack: {
      // Overshoots before settling: t = 0.5 gives 1 - 0.338 + 0.425, about 1.09, while t = 0 gives
      // 0 and t = 1 gives 1.
      const float c1 = 1.70158f, c3 = c1 + 1;
      return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    }
  }
  return t;
}

TweenId TweenRunner::Add(Tween t) {
  t.id = nextId_++;
  // Value tweens on one host run side by side. A replaced move or scale ends at once, even if the
  // new one is still waiting out its delay, and its onComplete isn't called.
  if (t.kind != Kind::Value)
    for (auto& o : tweens_)
      if (o.host == t.host && o.kind == t.kind) o.dead = true;
  tweens_.push_back(std::move(t));
  return tweens_.back().id;
}

TweenId TweenRunner::ValueTo(GameObject* host, float from, float to, float time, std::function<void(float)> onUpdate,
                             TweenOptions options) {
  // Ids start at 1, so 0 never names a tween and Stop(0) matches nothing.
  if (!host) return 0;
  // The float travels in x, and fromCaptured is true so that Update keeps the given start value.
  Tween t{0,    Kind::Value,          host, {from, 0, 0},       {to, 0, 0},
          true, std::max(time, 0.0f), 0,    std::move(options), std::move(onUpdate)};
  return Add(std::move(t));
}

TweenId TweenRunner::MoveTo(GameObject* target, Vec3 to, float time, TweenOptions options) {
  if (!target) return 0;
  // The start is left empty for Update to read once the delay is over, so movement during the wait
  // is taken into account.
  return Add(Tween{0, Kind::Move, target, {}, to, false, std::max(time, 0.0f), 0, std::move(options), {}});
}

TweenId TweenRunner::ScaleTo(GameObject* target, Vec3 to, float time, TweenOptions options) {
  if (!target) return 0;
  return Add(Tween{0, Kind::Scale, target, {}, to, false, std::max(time, 0.0f), 0, std::move(options), {}});
}

void TweenRunner::Stop(TweenId id) {
  for (auto& t : tweens_)
    if (t.id == id) t.dead = true;
}

void TweenRunner::StopAll(GameObject* host) {
  for (auto& t : tweens_)
    if (t.host == host) t.dead = true;
}

bool TweenRunner::IsRunning(GameObject* host) const {
  return std::any_of(tweens_.begin(), tweens_.end(), [host](const Tween& t) { return t.host == host && !t.dead; });
}

size_t TweenRunner::count() const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.dead; }));
}

void TweenRunner::ForgetObject(GameObject* o) {
  for (auto& t : tweens_)
    if (t.host == o) {
      // The entry can outlast the object until the next sweep, so the pointer is cleared as well.
      t.dead = true;
      t.host = nullptr;
    }
}

void TweenRunner::Update(float dt) {
  updating_ = true;
  // Tweens added by callbacks lie beyond n and get their first step in the next Update.
  size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    // Callbacks may add tweens (and reallocate): index, don't hold references across calls.
    if (tweens_[i].dead || !tweens_[i].host || !tweens_[i].host->activeInHierarchy()) continue;
    Tween& t = tweens_[i];
    t.elapsed += dt;
    if (t.elapsed < t.options.delay) continue;
    if (!t.fromCaptured) {
      t.from = t.kind == Kind::Move ? t.host->transform().position() : t.host->transform().localScale();
      t.fromCaptured = true;
    }
    // Time past the delay counts: a delay of 0.5 and an elapsed 0.6 start the motion at 0.1.
    float active = t.elapsed - t.options.delay;
    // A time of 0 finishes here, before the division by it. The last step uses t.to itself, so no
    // rounding is left over.
    bool finished = t.time <= 0 || active >= t.time;
    float k = finished ? 1.0f : Evaluate(t.options.ease, active / t.time);
    Vec3 v = finished ? t.to : Vec3::Lerp(t.from, t.to, k);
    Kind kind = t.kind;
    GameObject* host = t.host;
    // Marked before the callbacks run, so onComplete sees this tween as ended and can start
    // another on the same host. The callbacks are copied out because t may dangle once one of them
    // adds a tween.
    if (finished) t.dead = true;
    std::function<void()> done = finished ? t.options.onComplete : nullptr;
    if (kind == Kind::Value) {
      auto cb = t.onUpdate;
      if (cb) cb(v.x);
    } else if (kind == Kind::Move) {
      host->transform().SetPosition(v);
    } else {
      host->transform().SetLocalScale(v);
    }
    if (done) done();
  }
  updating_ = false;
  std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
}

}  // namespace tesserae
