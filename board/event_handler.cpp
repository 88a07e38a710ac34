#include "board/event_handler.h"

#include "board/board.h"
#include "board/main_camera.h"
#include "engine/wall_clock.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

void EventHandler::OnPointerUp(PointerEventData&) {
  GameState::continuousPaint = false;
  if (mainCam) mainCam->isDragLocked = false;
}

void EventHandler::OnPointerClick(PointerEventData& e) {
  // A finger lifted while another is down ends a pinch, not a tap.
  if (world().input.touchCount() > 1) {
    doubleTap_.Reset();
    return;
  }
  if (!mainCam || !mainCam->board) return;
  Board& b = *mainCam->board;
  // Quick taps along a row of tiles must paint them, never zoom: only taps that left
  // the board as it was pair up.
  if (b.ChangeCount() != boardChangesAtLastTap_) {
    boardChangesAtLastTap_ = b.ChangeCount();
    doubleTap_.Reset();
    return;
  }
  doubleTap_.OnTap(b, e.position, world().time.time, WallClock::LocalSeconds());
}

void EventHandler::OnBeginDrag(PointerEventData&) {
  if (mainCam) mainCam->OnBeginDrag();
}

void EventHandler::OnDrag(PointerEventData&) {
  if (mainCam) mainCam->OnDrag();
}

void EventHandler::OnEndDrag(PointerEventData&) {
  if (mainCam) mainCam->OnEndDrag();
}

void EventHandler::OnScroll(PointerEventData& e) {
  if (mainCam) mainCam->ZoomAt(e.position, e.scrollDelta.y);
}

}  // namespace tesserae
