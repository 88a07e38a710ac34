// SDL input events turned into the world's queued input, in drawable pixels with the
// origin at the bottom-left.
//
// Implements:
//   - mouse motion and the three buttons
//   - the wheel as scroll steps, y up
//   - Escape and the mobile back key as KeyCode::Escape
//   - mobile runs: finger events as touches; the mouse (SDL's mouse-to-touch events) is finger 0
//   - mobile runs: mouse events SDL made up from a touch are dropped (the touch is the input)
//   - one state change a button, finger or key a frame: a quick tap arrives as two frames
// Lacks:
//   - keys other than Escape
//   - text input
//   - game controllers
//   - pen pressure
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/math.h"

union SDL_Event;

namespace tesserae {

class Input;

class SdlInput {
 public:
  SdlInput(Input& input, bool mobile) : input_(input), mobile_(mobile) {}

  // `window`: the window's size in its own units (mouse coordinates); `drawable`: in
  // pixels. Returns whether the event was input.
  bool Handle(const SDL_Event& event, Vec2 window, Vec2 drawable);
  // Queues this frame's share of the held events on the world's input.
  void Flush();
  size_t pending() const { return pending_.size(); }

 private:
  enum class Kind { MouseMove, MouseButton, Scroll, TouchDown, TouchMove, TouchUp, Key };
  struct Event {
    Kind kind;
    int id = 0;
    bool pressed = false;
    Vec2 p;
  };
  int FingerFor(int64_t touch, int64_t finger);
  void ReleaseFinger(int64_t touch, int64_t finger);

  Input& input_;
  bool mobile_;
  struct Finger {
    int64_t touch, finger;
    int id;
  };
  std::vector<Finger> fingers_;
  std::deque<Event> pending_;
};

}  // namespace tesserae
