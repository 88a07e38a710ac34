// Keyboard play on a desktop's painting screen: reads this frame's keys through
// KeyBindings and acts on the board (pick, next and previous unfinished number, pan,
// zoom, whole picture, find-next, the fill tool, help). Escape is left to the screens' own back
// handling. Idle once the picture is complete or while a playback runs. Sits on the
// board's object.
#pragma once
#include "board/key_bindings.h"
#include "engine/component.h"

namespace tesserae {

class Board;
class BottomButtons;
class FindNext;
class GameObject;

class KeyboardPlay : public Component {
 public:
  static constexpr float kPanFraction = 0.25f;  // of the view's height a press

  Board* board = nullptr;
  BottomButtons* bottomButtons = nullptr;
  FindNext* findNext = nullptr;
  GameObject* helpOverlay = nullptr;

  void Apply(KeyBinding binding);

 protected:
  void Update() override;
};

}  // namespace tesserae
