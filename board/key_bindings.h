// Keyboard play on a desktop: which action each key takes on the painting screen.
// 1-9 and 0 pick the palette's first ten numbers, Tab and Shift+Tab the next and
// previous unfinished number, the arrows pan, + and - zoom, Home shows the whole
// picture, F finds the next tile, Space paints it, B turns the fill tool on or off,
// ? opens the help and Escape goes back.
#pragma once
#include <string>
#include <vector>

#include "engine/input.h"

namespace tesserae {

enum class KeyAction {
  None,
  PickNumber,  // the palette's `number`-th entry
  NextNumber,
  PreviousNumber,
  PanLeft,
  PanRight,
  PanUp,
  PanDown,
  ZoomIn,
  ZoomOut,
  WholePicture,
  FindNext,
  PaintFound,  // paints the tile find-next went to
  ToggleFill,
  Help,
  Back,
};

struct KeyBinding {
  KeyAction action = KeyAction::None;
  int number = 0;  // PickNumber only: 1..10
};

class KeyBindings {
 public:
  static KeyBinding For(KeyCode key, bool shift);
  // The lines of the help overlay: keys, then what they do.
  struct HelpLine {
    std::string keys, action;
  };
  static const std::vector<HelpLine>& Help();
  // A key by the automation script's name ("escape", "0".."9", "tab", "shift+tab",
  // "left", "right", "up", "down", "plus", "minus", "home", "f", "space", "question"); false
  // for any other name.
  static bool KeyFromName(const std::string& name, KeyCode& key, bool& shift);
  // The actions whose key went down this frame, in key order.
  static std::vector<KeyBinding> Pressed(const Input& input);
};

}  // namespace tesserae
