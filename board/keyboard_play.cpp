/*
 * Carries out key actions by two routes. Pans and the whole-picture view change a copy of the
 * current view, which is applied once after the switch; the other actions go through the palette,
 * camera, find-next, fill tool or tile and return before that. Update passes in the frame's
 * bindings one by one, so each sees what the one before it did.
 */
#include "board/keyboard_play.h"

#include "board/board.h"
#include "board/board_view.h"
#include "board/bottom_buttons.h"
#include "board/fill_tool.h"
#include "board/find_next.h"
#include "board/main_camera.h"
#include "board/number_button.h"
#include "engine/game_object.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

void KeyboardPlay::Update() {
  if (!board) return;
  for (KeyBinding b : KeyBindings::Pressed(world().input)) Apply(b);
}

void KeyboardPlay::Apply(KeyBinding k) {
  // Handled ahead of the board checks, so that help also opens over a finished picture.
  if (k.action == KeyAction::Help) {
    if (helpOverlay) helpOverlay->SetActive(!helpOverlay->activeSelf());
    return;
  }
  if (!board || board->isGameComplete || board->tiles().size() == 0) return;
  // Any other key closes the help and is still carried out; for Back, closing it is all that
  // happens here.
  if (helpOverlay && helpOverlay->activeSelf()) helpOverlay->SetActive(false);
  BoardView view = BoardView::Current(*board);
  // Scales with the zoom: a view of size 8 moves by 2, one of size 2 by 0.5.
  const float pan = view.size * kPanFraction;
  switch (k.action) {
    case KeyAction::PickNumber: {
      // `number` counts from 1; with six palette entries, key 7 does nothing.
      if (!bottomButtons || k.number > static_cast<int>(bottomButtons->numButtons.size())) return;
      NumberButton* button = bottomButtons->numButtons[static_cast<size_t>(k.number) - 1];
      if (button && !button->isComplete) button->OnClick();
      return;
    }
    case KeyAction::NextNumber:
    case KeyAction::PreviousNumber: {
      int n = FindNext::NextUnfinished(*board, GameState::selectedNumber, k.action == KeyAction::NextNumber ? 1 : -1);
      if (n > 0) FindNext::Select(*board, bottomButtons, n);
      return;
    }
    case KeyAction::PanLeft:
      view.centre.x -= pan;
      break;
    case KeyAction::PanRight:
      view.centre.x += pan;
      break;
    case KeyAction::PanUp:
      view.centre.y += pan;
      break;
    case KeyAction::PanDown:
      view.centre.y -= pan;
      break;
    case KeyAction::ZoomIn:
    case KeyAction::ZoomOut:
      if (board->mainCam) {
        // Zooming about the screen's middle keeps the view's centre in place.
        const Vec2 middle{world().screen.width / 2.0f, world().screen.height / 2.0f};
        board->mainCam->ZoomAt(middle, k.action == KeyAction::ZoomIn ? 1.0f : -1.0f);
      }
      return;
    case KeyAction::WholePicture:
      view = {{0, 0}, board->maxOrthographicSize};
      break;
    case KeyAction::FindNext:
      if (findNext) findNext->Go();
      return;
    case KeyAction::PaintFound:
      // The stored tile is -1 after a failed search, and its index is checked against the board's
      // present tile count.
      if (findNext && findNext->lastTile() >= 0 && static_cast<size_t>(findNext->lastTile()) < board->tiles().size()) {
        Tile t = board->tiles()[static_cast<size_t>(findNext->lastTile())];
        if (!t.isPainted()) t.Paint();
      }
      return;
    case KeyAction::ToggleFill:
      if (board->fillTool) board->fillTool->OnButtonClick();
      return;
    default:
      return;
  }
  BoardView::Apply(*board, view);
}

}  // namespace tesserae
