/*
 * Selects a number from a tile on the picture, by a tap while the picker is on or by a right click
 * on a desktop. Both ways end in Pick, which clicks the matching palette button and scrolls to its
 * page. Pick reads board unchecked, so Tap and Update test it first.
 */
#include "board/number_picker.h"

#include <algorithm>

#include "board/board.h"
#include "board/bottom_buttons.h"
#include "board/number_button.h"
#include "board/snap_scroll_rect.h"
#include "board/tile.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

bool NumberPicker::Tap(const Tile& tile) {
  if (!isOn || !board || !tile || GameState::continuousPaint) return false;
  Pick(tile);
  // The picker turns off and the tap counts as used even when Pick refuses the tile, for instance
  // because its number is complete.
  SetIsOn(false);
  return true;
}

bool NumberPicker::Pick(const Tile& tile) {
  if (!tile || !bottomButtons || board->isGameComplete) return false;
  // Unsigned on purpose of the check below: number 0 wraps to the largest size_t and is refused
  // along with numbers past the last button.
  const size_t index = static_cast<size_t>(tile.number()) - 1;
  if (index >= bottomButtons->numButtons.size()) return false;
  NumberButton* button = bottomButtons->numButtons[index];
  if (!button || button->isComplete) return false;
  button->OnClick();
  // The button's page is its parent among the scroll content's pages.
  ScrollRect* scroll = bottomButtons->scrollRect;
  if (scroll && scroll->content) {
    const auto& pages = scroll->content->children();
    auto page = std::find(pages.begin(), pages.end(), button->transform().parent());
    if (auto* snap = scroll->gameObject()->GetComponent<SnapScrollRect>(); snap && page != pages.end())
      snap->MoveToPage(static_cast<int>(page - pages.begin()));
  }
  return true;
}

Tile NumberPicker::TileUnder(Vec2 screen) const {
  if (!board || !board->boardCam || board->tiles().empty()) return {};
  Vec3 at = board->boardCam->ScreenToWorldPoint({screen.x, screen.y, 0});
  int cell = board->HitTest(at.xy());
  return cell >= 0 ? board->tiles()[static_cast<size_t>(cell)] : Tile();
}

void NumberPicker::Update() {
  World& w = world();
  if (!board || w.application.isMobilePlatform || !w.input.GetMouseButtonDown(1)) return;
  if (!board->gameObject()->activeInHierarchy()) return;
  Vec2 at = w.input.mousePosition;
  // A right click over the bars and buttons is theirs, not the picture's.
  for (GameObject* hit : w.eventSystem().RaycastAll(at))
    if (hit != board->eventHandler) return;
  Pick(TileUnder(at));
}

}  // namespace tesserae
