/*
 * Turns queued raw events into the state the getters report for one frame. The Queue methods only
 * append to queue_, so nothing they carry shows until BeginFrame runs. That clears the one-frame
 * edges, ages the touches left from the last frame and then replays the queue in arrival order.
 * Held buttons, held keys, live touches and the mouse position carry over between frames.
 */
#include "engine/input.h"

#include <algorithm>

namespace tesserae {

void Input::QueueMouseMove(Vec2 p) { queue_.push_back({EventType::MouseMove, 0, false, p}); }
void Input::QueueMouseButton(int button, bool pressed) {
  queue_.push_back({EventType::MouseButton, button, pressed, {}});
}
void Input::QueueScroll(Vec2 delta) { queue_.push_back({EventType::Scroll, 0, false, delta}); }
void Input::QueueTouchDown(int fingerId, Vec2 p) { queue_.push_back({EventType::TouchDown, fingerId, true, p}); }
void Input::QueueTouchMove(int fingerId, Vec2 p) { queue_.push_back({EventType::TouchMove, fingerId, false, p}); }
void Input::QueueTouchUp(int fingerId) { queue_.push_back({EventType::TouchUp, fingerId, false, {}}); }
void Input::QueueKey(KeyCode k, bool pressed) { queue_.push_back({EventType::Key, static_cast<int>(k), pressed, {}}); }

void Input::BeginFrame() {
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  std::fill(std::begin(keyDown_), std::end(keyDown_), false);
  mouseScrollDelta = {};

  // Touches that ended last frame are gone; the rest start this frame stationary.
  std::vector<Touch> kept;
  // Dropping ended touches before the replay lets a reused finger id begin as a new touch.
  for (const Touch& t : touches_)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) kept.push_back(t);
  touches_ = std::move(kept);
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  auto find = [this](int id) {
    return std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.fingerId == id; });
  };

  for (const Event& e : queue_) {
    switch (e.type) {
      case EventType::MouseMove:
        mousePosition = e.p;
        break;
      case EventType::MouseButton:
        if (!InRange(e.id)) break;
        // Edges come from comparing with held_, so a repeated press gives no second down. A press
        // and release queued for the same frame set both down_ and up_ and leave held_ false.
        if (e.pressed && !held_[e.id]) down_[e.id] = true;
        if (!e.pressed && held_[e.id]) up_[e.id] = true;
        held_[e.id] = e.pressed;
        break;
      case EventType::Scroll:
        mouseScrollDelta = mouseScrollDelta + e.p;
        break;
      case EventType::TouchDown: {
        auto it = find(e.id);
        if (it == touches_.end()) touches_.push_back({e.id, e.p, {}, TouchPhase::Began});
        break;
      }
      case EventType::TouchMove: {
        auto it = find(e.id);
        if (it == touches_.end()) break;
        // Several moves in a frame add up: x going 10, 14, 17 gives a delta of 7.
        it->deltaPosition = it->deltaPosition + (e.p - it->position);
        it->position = e.p;
        // A touch that began this frame stays Began even if it also moved, so its start is still
        // seen.
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
        break;
      }
      case EventType::TouchUp: {
        auto it = find(e.id);
        if (it != touches_.end()) it->phase = TouchPhase::Ended;
        break;
      }
      case EventType::Key:
        if (e.pressed && !keyHeld_[e.id]) keyDown_[e.id] = true;
        keyHeld_[e.id] = e.pressed;
        break;
    }
  }
  queue_.clear();
}

}  // namespace tesserae
