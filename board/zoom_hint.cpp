/*
 * Shows the zoom-in toast once ever, when an unfinished board has been open for half a second and
 * its numbers are hidden; the stored flag makes later calls return early.
 */
#include "board/zoom_hint.h"

#include "board/board.h"
#include "engine/player_prefs.h"
#include "engine/world.h"
#include "services/toast.h"

namespace tesserae {

void ZoomHint::Update() {
  if (!board || board->size <= 0 || board->isGameComplete) return;
  if (PlayerPrefs::GetInt(prefKey) != 0) return;
  if (shownFor_ < 0) shownFor_ = world().time.time;
  if (world().time.time - shownFor_ < kAfterOpenSeconds || board->NumbersShown()) return;
  PlayerPrefs::SetInt(prefKey, 1);
  if (Toast::instance)
    Toast::instance->ShowMessage(world().application.isMobilePlatform ? kTouchMessage : kMouseMessage, kSeconds);
}

}  // namespace tesserae
