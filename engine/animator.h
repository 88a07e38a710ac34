// A small state machine that stands in for animation playback: each state lasts a
// number of seconds, may move on to a next state when it is over, and transitions
// fire on triggers and bool parameters. What a state shows is up to its enter
// callback (start a tween, swap a sprite); the game's dialogs use "Idle", "Show" and
// "Hide", the fader "ScreenFader_Out", the toast the bool "show".
//
// Implements: states with durations and an optional next state (an exit-time
// transition; surplus time carries over, so chains keep exact time), trigger and bool
// conditions, transitions from one state or from "Any State", triggers that stay set
// until a transition consumes them, Play, state name and normalised time queries,
// and a start-over on re-enable as a standard animator does.
// Lacks: layers, blending and cross-fades, float and int parameters, several
// conditions on one transition, speed.
//
// It advances in LateUpdate, after Update, routines and tweens, so a trigger set
// anywhere earlier in a frame takes effect in that same frame, as in an engine whose
// animation pass runs between the two updates. At most one conditional transition
// fires per frame.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/component.h"

namespace tesserae {

struct AnimatorCondition {
  enum class Kind { Trigger, Bool };
  Kind kind = Kind::Trigger;
  std::string parameter;
  bool value = true;  // for Bool: the value that lets the transition fire

  static AnimatorCondition Trigger(std::string name) { return {Kind::Trigger, std::move(name), true}; }
  static AnimatorCondition Bool(std::string name, bool value) { return {Kind::Bool, std::move(name), value}; }
};

class Animator : public Component {
 public:
  static inline const std::string kAnyState = "Any State";

  // False: each re-enable (after a disable or the object's deactivation) goes back to
  // the default state with every trigger and bool cleared.
  bool keepStateOnDisable = false;

  // The first state added is the default and becomes current. `seconds` <= 0 is over
  // at once. An empty `next` stays in the state (normalizedTime keeps growing).
  // Adding a name again replaces that state.
  void AddState(std::string name, float seconds, std::string next = {}, std::function<void()> onEnter = {});
  // Called each time the state is entered (by Play, a transition or the chain), not
  // when it is taken as the default at start or on re-enable.
  void SetOnStateEnter(const std::string& state, std::function<void()> onEnter);
  void SetDefaultState(const std::string& state);
  bool HasState(const std::string& state) const;
  float StateDuration(const std::string& state) const;  // -1 when unknown

  // `from` may be kAnyState. A transition from Any State never re-enters the current
  // state; its trigger then stays set. Unknown states are logged and ignored.
  void AddTransition(const std::string& from, const std::string& to, AnimatorCondition condition);
  void AddTransition(const std::string& from, const std::string& to, const std::string& trigger) {
    AddTransition(from, to, AnimatorCondition::Trigger(trigger));
  }
  void AddTransition(const std::string& from, const std::string& to, const std::string& boolName, bool value) {
    AddTransition(from, to, AnimatorCondition::Bool(boolName, value));
  }

  void SetTrigger(const std::string& name) { triggers_.insert(name); }
  void ResetTrigger(const std::string& name) { triggers_.erase(name); }
  bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const;  // false when never set

  // Enters the state now, from its start. Unknown states are logged and ignored.
  void Play(const std::string& state);
  // Empty until a state is added.
  const std::string& GetCurrentStateName() const;
  bool IsName(const std::string& state) const { return current_ >= 0 && GetCurrentStateName() == state; }
  // Time in the current state over its duration (1 for a zero-length state); past 1
  // in a state that has no next state.
  float normalizedTime() const;
  double timeInState() const { return elapsed_; }

  // One step of the machine: transitions, then `dt` seconds. LateUpdate calls it
  // with the frame delta; Evaluate(0) applies waiting transitions at once.
  void Evaluate(float dt);

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  struct State {
    std::string name;
    float seconds = 0;
    std::string next;
    std::function<void()> onEnter;
  };
  struct Transition {
    int from;  // -1: any state
    int to;
    AnimatorCondition condition;
  };
  int IndexOf(const std::string& name) const;
  bool Holds(const AnimatorCondition& c) const;
  void Enter(int state, double startTime = 0);
  void Restart();

  std::vector<State> states_;
  std::vector<Transition> transitions_;
  std::set<std::string> triggers_;
  std::map<std::string, bool> bools_;
  int default_ = -1;
  int current_ = -1;
  double elapsed_ = 0;
  bool enabledBefore_ = false;
};

}  // namespace tesserae
