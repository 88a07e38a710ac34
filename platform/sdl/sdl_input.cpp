// SDL input events turned into the world's queued input, in drawable pixels with the
// origin at the bottom-left.
//
// Implements:
//   - mouse motion and the three buttons
//   - the wheel as scroll steps, y up
//   - Escape and the mobile back key as KeyCode::Escape
//   - the keys of keyboard play: digits, Tab, arrows, + and - (main and keypad), Home,
//     F, Space, B, ? (the key it shares with / when shifted) and either Shift
//   - mobile runs: finger events as touches; the mouse (SDL's mouse-to-touch events) is finger 0
//   - mobile runs: mouse events SDL made up from a touch are dropped (the touch is the input)
//   - one state change a button, finger or key a frame: a quick tap arrives as two frames
// Lacks:
//   - other keys
//   - text input
//   - game controllers
//   - pen pressure

#include "platform/sdl/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <set>

#include "engine/input.h"

namespace tesserae {

namespace {

// The world's key for an SDL key, or -1.
int KeyOf(SDL_Keycode sym, Uint16 mod) {
  auto k = [](KeyCode c) { return static_cast<int>(c); };
  if (sym >= SDLK_0 && sym <= SDLK_9 && !(mod & KMOD_SHIFT)) return k(KeyCode::Alpha0) + (sym - SDLK_0);
  switch (sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return k(KeyCode::Escape);
    case SDLK_TAB:
      return k(KeyCode::Tab);
    case SDLK_LEFT:
      return k(KeyCode::LeftArrow);
    case SDLK_RIGHT:
      return k(KeyCode::RightArrow);
    case SDLK_UP:
      return k(KeyCode::UpArrow);
    case SDLK_DOWN:
      return k(KeyCode::DownArrow);
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
      return k(KeyCode::Plus);
    case SDLK_EQUALS:
      return k(KeyCode::Plus);  // + without Shift, as zoom keys go
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return k(KeyCode::Minus);
    case SDLK_HOME:
      return k(KeyCode::Home);
    case SDLK_f:
      return k(KeyCode::F);
    case SDLK_b:
      return k(KeyCode::B);
    case SDLK_QUESTION:
      return k(KeyCode::Question);
    case SDLK_SLASH:
      return (mod & KMOD_SHIFT) ? k(KeyCode::Question) : -1;
    case SDLK_SPACE:
      return k(KeyCode::Space);
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return k(KeyCode::Shift);
    default:
      return -1;
  }
}

int ButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}
}  // namespace

int SdlInput::FingerFor(int64_t touch, int64_t finger) {
  for (const Finger& f : fingers_)
    if (f.touch == touch && f.finger == finger) return f.id;
  // The mouse is finger 0; real fingers take the smallest id not held.
  int id = 0;
  if (touch != static_cast<int64_t>(SDL_MOUSE_TOUCHID))
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
  fingers_.push_back({touch, finger, id});
  return id;
}

void SdlInput::ReleaseFinger(int64_t touch, int64_t finger) {
  std::erase_if(fingers_, [&](const Finger& f) { return f.touch == touch && f.finger == finger; });
}

bool SdlInput::Handle(const SDL_Event& e, Vec2 window, Vec2 drawable) {
  const float sx = window.x > 0 ? drawable.x / window.x : 1;
  const float sy = window.y > 0 ? drawable.y / window.y : 1;
  auto mousePoint = [&](int x, int y) { return Vec2{x * sx, drawable.y - y * sy}; };
  auto fingerPoint = [&](float x, float y) { return Vec2{x * drawable.x, (1 - y) * drawable.y}; };
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (mobile_ && e.motion.which == SDL_TOUCH_MOUSEID) return false;
      pending_.push_back({Kind::MouseMove, 0, false, mousePoint(e.motion.x, e.motion.y)});
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (mobile_ && e.button.which == SDL_TOUCH_MOUSEID) return false;
      const int b = ButtonIndex(e.button.button);
      if (b < 0) return false;
      pending_.push_back({Kind::MouseMove, 0, false, mousePoint(e.button.x, e.button.y)});
      pending_.push_back({Kind::MouseButton, b, e.type == SDL_MOUSEBUTTONDOWN, {}});
      return true;
    }
    case SDL_MOUSEWHEEL: {
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      pending_.push_back({Kind::Scroll, 0, false, {e.wheel.preciseX * flip, e.wheel.preciseY * flip}});
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!mobile_) return false;  // the desktop gets these as mouse events
      const int id = FingerFor(e.tfinger.touchId, e.tfinger.fingerId);
      const Vec2 p = fingerPoint(e.tfinger.x, e.tfinger.y);
      if (e.type == SDL_FINGERDOWN) {
        pending_.push_back({Kind::TouchDown, id, true, p});
      } else {
        pending_.push_back({Kind::TouchMove, id, false, p});
        if (e.type == SDL_FINGERUP) {
          pending_.push_back({Kind::TouchUp, id, false, {}});
          ReleaseFinger(e.tfinger.touchId, e.tfinger.fingerId);
        }
      }
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int code = KeyOf(e.key.keysym.sym, e.key.keysym.mod);
      if (code < 0) return false;
      if (!e.key.repeat) pending_.push_back({Kind::Key, code, e.type == SDL_KEYDOWN, {}});
      return true;
    }
    default:
      return false;
  }
}

void SdlInput::Flush() {
  // Keys of what changed state this frame: buttons 0.., keys 100.., fingers 1000..
  std::set<int> changed;
  while (!pending_.empty()) {
    const Event& e = pending_.front();
    int key = -1;
    if (e.kind == Kind::MouseButton) key = e.id;
    if (e.kind == Kind::Key) key = 100 + e.id;
    if (e.kind == Kind::TouchDown || e.kind == Kind::TouchUp) key = 1000 + e.id;
    // The second change of one thing waits for the next frame, and everything after
    // it waits too, so the order holds.
    if (key >= 0 && !changed.insert(key).second) break;
    switch (e.kind) {
      case Kind::MouseMove:
        input_.QueueMouseMove(e.p);
        break;
      case Kind::MouseButton:
        input_.QueueMouseButton(e.id, e.pressed);
        break;
      case Kind::Scroll:
        input_.QueueScroll(e.p);
        break;
      case Kind::TouchDown:
        input_.QueueTouchDown(e.id, e.p);
        break;
      case Kind::TouchMove:
        input_.QueueTouchMove(e.id, e.p);
        break;
      case Kind::TouchUp:
        input_.QueueTouchUp(e.id);
        break;
      case Kind::Key:
        input_.QueueKey(static_cast<KeyCode>(e.id), e.pressed);
        break;
    }
    pending_.pop_front();
  }
}

}  // namespace tesserae
