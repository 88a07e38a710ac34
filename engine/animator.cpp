/*
 * Steps a state machine whose states sit in a vector and are referred to by index, except a
 * state's next, which is a name looked up when the state ends. Evaluate fires at most one
 * transition, adds the time, then walks on through states that are over. Play, transitions and the
 * chain all go through Enter, which runs the callback; Restart and the first AddState set the
 * current state directly, so no callback runs there.
 */
#include "engine/animator.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"

namespace tesserae {

namespace {
// Same slack as the routines' waits: 0.5 s at 60 Hz is 30 frames, not 31.
constexpr double kTimeSlack = 1e-6;
// Zero-length states chained in a ring would otherwise spin forever.
constexpr int kMaxChainSteps = 32;
// GetCurrentStateName returns a reference, so its empty answer needs an object that outlives the
// call.
const std::string kNoState;
}  // namespace

int Animator::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animator::AddState(std::string name, float seconds, std::string next, std::function<void()> onEnter) {
  State s{std::move(name), seconds, std::move(next), std::move(onEnter)};
  if (int i = IndexOf(s.name); i >= 0) {
    // Replacing in place keeps the index, so transitions, the default and the current state go on
    // pointing at this name. The time already spent in the state is kept too.
    states_[i] = std::move(s);
    return;
  }
  states_.push_back(std::move(s));
  if (default_ < 0) {
    default_ = static_cast<int>(states_.size()) - 1;
    current_ = default_;
    elapsed_ = 0;
  }
}

void Animator::SetOnStateEnter(const std::string& state, std::function<void()> onEnter) {
  if (int i = IndexOf(state); i >= 0)
    states_[i].onEnter = std::move(onEnter);
  else
    Log::Warning("Animator: no state '" + state + "' for an enter callback");
}

void Animator::SetDefaultState(const std::string& state) {
  int i = IndexOf(state);
  if (i < 0) {
    Log::Warning("Animator: no state '" + state + "' to make the default");
    return;
  }
  default_ = i;
}

bool Animator::HasState(const std::string& state) const { return IndexOf(state) >= 0; }

float Animator::StateDuration(const std::string& state) const {
  int i = IndexOf(state);
  return i >= 0 ? states_[i].seconds : -1;
}

void Animator::AddTransition(const std::string& from, const std::string& to, AnimatorCondition condition) {
  int f = from == kAnyState ? -1 : IndexOf(from);
  int t = IndexOf(to);
  // An index of -1 means both "any state" and "not found", so `from` is compared with kAnyState
  // again to tell them apart.
  if ((f < 0 && from != kAnyState) || t < 0) {
    Log::Warning("Animator: transition '" + from + "' -> '" + to + "' names an unknown state; ignored");
    return;
  }
  transitions_.push_back({f, t, std::move(condition)});
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

const std::string& Animator::GetCurrentStateName() const {
  return current_ >= 0 && current_ < static_cast<int>(states_.size()) ? states_[current_].name : kNoState;
}

float Animator::normalizedTime() const {
  if (current_ < 0) return 0;
  float seconds = states_[current_].seconds;
  return seconds > 0 ? static_cast<float>(elapsed_ / seconds) : 1.0f;
}

void Animator::Enter(int state, double startTime) {
  current_ = state;
  elapsed_ = startTime;
  // A copy: the callback may add states, which can move the vector.
  std::function<void()> onEnter = states_[state].onEnter;
  if (onEnter) onEnter();
}

void Animator::Play(const std::string& state) {
  int i = IndexOf(state);
  if (i < 0) {
    Log::Warning("Animator: Play of unknown state '" + state + "'");
    return;
  }
  Enter(i);
}

bool Animator::Holds(const AnimatorCondition& c) const {
  if (c.kind == AnimatorCondition::Kind::Trigger) return IsTriggerSet(c.parameter);
  return GetBool(c.parameter) == c.value;
}

void Animator::Evaluate(float dt) {
  if (current_ < 0) return;
  // Any State transitions first, then the current state's, each in the order added.
  const Transition* fire = nullptr;
  for (int pass = 0; pass < 2 && !fire; ++pass)
    for (const Transition& t : transitions_) {
      // Pass 0 looks at Any State transitions and skips those that lead to the current state,
      // which leaves their trigger unconsumed; pass 1 looks at the current state's own.
      bool fromHere = pass == 0 ? t.from == -1 && t.to != current_ : t.from == current_;
      if (fromHere && Holds(t.condition)) {
        fire = &t;
        break;
      }
    }
  if (fire) {
    // The target is copied and the trigger cleared before Enter, because the enter callback may
    // add transitions, which can move the vector `fire` points into, or set the same trigger again
    // for a later step.
    int to = fire->to;
    if (fire->condition.kind == AnimatorCondition::Kind::Trigger) triggers_.erase(fire->condition.parameter);
    Enter(to);
  }
  if (current_ < 0) return;
  // A state entered by the transition above gets the whole of `dt` in this same step.
  elapsed_ += dt;
  for (int step = 0; step < kMaxChainSteps; ++step) {
    const State& s = states_[current_];
    if (s.next.empty() || elapsed_ < s.seconds - kTimeSlack) break;
    int next = IndexOf(s.next);
    if (next < 0) {
      Log::Warning("Animator: state '" + s.name + "' moves on to unknown state '" + s.next + "'");
      break;
    }
    // Time past the end goes to the next state: with 0.6 s elapsed in a 0.5 s state, the next
    // starts at 0.1 s, and if it lasts 0.05 s the following round leaves it with 0.05 s over. The
    // outer max covers a state ended slightly early by the slack, the inner one a negative
    // duration.
    double surplus = std::max(0.0, elapsed_ - std::max(0.0f, s.seconds));
    Enter(next, surplus);
  }
}

void Animator::Restart() {
  triggers_.clear();
  bools_.clear();
  current_ = default_;
  elapsed_ = 0;
}

void Animator::OnEnable() {
  // The first enable skips the restart, so triggers and bools set before it survive.
  if (enabledBefore_ && !keepStateOnDisable) Restart();
  enabledBefore_ = true;
}

void Animator::LateUpdate() { Evaluate(world().time.deltaTime); }

}  // namespace tesserae
