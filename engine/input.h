// This frame's input, in screen pixels with the origin at the bottom-left. A backend
// (or a test) queues raw events; the world turns them into per-frame state at the
// start of each frame, so "down this frame" and "up this frame" are exact.
#pragma once
#include <vector>

#include "engine/math.h"

namespace tesserae {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

// Escape also stands for a phone's back key. Shift is either shift key, held; the
// keys of a desktop's keyboard play follow it; B toggles the fill tool.
enum class KeyCode {
  Escape,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Tab,
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  Plus,
  Minus,
  Home,
  F,
  B,
  Question,
  Space,
  Shift,
  Count
};

class Input {
 public:
  static constexpr int kMouseButtons = 3;

  // Per-frame state.
  Vec2 mousePosition;
  Vec2 mouseScrollDelta;  // wheel steps this frame, y up
  bool GetMouseButton(int b) const { return InRange(b) && held_[b]; }
  bool GetMouseButtonDown(int b) const { return InRange(b) && down_[b]; }
  bool GetMouseButtonUp(int b) const { return InRange(b) && up_[b]; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int i) const { return touches_.at(i); }
  const std::vector<Touch>& touches() const { return touches_; }
  bool GetKeyDown(KeyCode k) const { return keyDown_[static_cast<int>(k)]; }
  bool GetKey(KeyCode k) const { return keyHeld_[static_cast<int>(k)]; }

  // Raw events, applied at the start of the next frame.
  void QueueMouseMove(Vec2 p);
  void QueueMouseButton(int button, bool pressed);
  void QueueScroll(Vec2 delta);
  void QueueTouchDown(int fingerId, Vec2 p);
  void QueueTouchMove(int fingerId, Vec2 p);
  void QueueTouchUp(int fingerId);
  void QueueKey(KeyCode k, bool pressed);

  // Called by the world at the start of a frame.
  void BeginFrame();

 private:
  static bool InRange(int b) { return b >= 0 && b < kMouseButtons; }
  enum class EventType { MouseMove, MouseButton, Scroll, TouchDown, TouchMove, TouchUp, Key };
  struct Event {
    EventType type;
    int id = 0;
    bool pressed = false;
    Vec2 p;
  };
  std::vector<Event> queue_;
  bool held_[kMouseButtons] = {};
  bool down_[kMouseButtons] = {};
  bool up_[kMouseButtons] = {};
  bool keyHeld_[static_cast<int>(KeyCode::Count)] = {};
  bool keyDown_[static_cast<int>(KeyCode::Count)] = {};
  std::vector<Touch> touches_;
  std::vector<Vec2> lastTouchPositions_;
};

}  // namespace tesserae
