/*
 * Adds up frame time for the open picture in visit_ and moves it into the stored total on Save,
 * which zeroes visit_ so no second is counted twice.
 */
#include "board/painting_time.h"

#include "board/board.h"
#include "engine/player_prefs.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

void PaintingTime::OnEnable() {
  picture_ = GameState::libraryItemName;
  stored_ = picture_.empty() ? 0 : PlayerPrefs::GetFloat(Key(picture_));
  visit_ = 0;
  finishedSaved_ = false;
}

void PaintingTime::Update() {
  if (!board || world().application.isPaused) return;
  if (GameState::libraryItemName != picture_) {
    // Save must come first: it writes under the old picture_, which OnEnable then replaces.
    Save();
    OnEnable();
  }
  if (board->isGameComplete) {
    if (!finishedSaved_) Save();
    finishedSaved_ = true;
    return;
  }
  visit_ += world().time.deltaTime;
}

void PaintingTime::Save() {
  if (picture_.empty() || visit_ <= 0) return;
  stored_ += visit_;
  visit_ = 0;
  PlayerPrefs::SetFloat(Key(picture_), stored_);
}

}  // namespace tesserae
