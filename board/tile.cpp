#include "board/tile.h"

#include "board/board.h"
#include "board/main_camera.h"
#include "engine/ui/event_system.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

namespace {
World& WorldOf(const Tile& t) { return t.board->world(); }
float Now(const Tile& t) { return static_cast<float>(WorldOf(t).time.time); }
bool Mobile(const Tile& t) { return WorldOf(t).application.isMobilePlatform; }
// On a phone exactly one finger; a mouse is always a single pointer.
bool SinglePointer(const Tile& t) { return !Mobile(t) || WorldOf(t).input.touchCount() == 1; }
bool CameraDragging(const Tile& t) { return t.mainCam && t.mainCam->dragging; }
}  // namespace

void Tile::Paint() {
  if (isPainted) return;
  // The same wrong paint is not repeated.
  if (isErrored && errorNumber == GameState::selectedNumber) return;
  if (number == GameState::selectedNumber) {
    isPainted = true;
    isErrored = false;
    board->PaintTile(this);
    numberTextActive = false;
  } else {
    const Color& c = GameState::selectedColor;
    errorColor = {c.r, c.g, c.b, 0.0005f};
    isErrored = true;
    errorNumber = GameState::selectedNumber;
    board->PaintErrorTile(this);
  }
}

bool Tile::IsPointerOverUIObject(const GameObject* exceptObject) const {
  EventSystem& events = WorldOf(*this).eventSystem();
  for (GameObject* hit : events.RaycastAll(events.PrimaryPointerPosition()))
    if (hit != exceptObject) return true;
  return false;
}

void Tile::OnPointerDown() {
  if (!SinglePointer(*this)) return;
  if (isErrored && errorNumber == GameState::selectedNumber) return;
  if (IsPointerOverUIObject(eventHandler)) return;
  mouseDownTime = Now(*this);
  if (!isHolding) board->AddHoldingTile(this);
  isHolding = true;
}

void Tile::OnPointerOver() {
  if (Mobile(*this) && WorldOf(*this).input.touchCount() != 1) return;
  if (IsPointerOverUIObject(eventHandler)) return;
  if (isHolding && Now(*this) - mouseDownTime > holdSeconds && !CameraDragging(*this)) {
    if (mainCam) mainCam->isDragLocked = true;
    GameState::continuousPaint = true;
  }
  if (GameState::continuousPaint) Paint();
}

void Tile::OnPointerUpAsButton() {
  if (isHolding && SinglePointer(*this) && !IsPointerOverUIObject(eventHandler) && !CameraDragging(*this)) Paint();
}

bool Tile::Update() {
  if (!isHolding) return false;
  const World& w = WorldOf(*this);
  // A lifted finger keeps the hold (the next press restarts its clock); a second
  // finger or a released mouse button ends it.
  bool cancel = w.application.isMobilePlatform ? w.input.touchCount() > 1 : w.input.GetMouseButtonUp(0);
  if (cancel) isHolding = false;
  return isHolding;
}

void Tile::ResetVariables() {
  isPainted = false;
  numberTextActive = true;
}

}  // namespace tesserae
