/*
 * Defines the shared selection; Reset repeats the start values by hand, so both places must change
 * together.
 */
#include "services/game_state.h"

namespace tesserae {

bool GameState::continuousPaint = false;
int GameState::selectedNumber = 1;
Color GameState::selectedColor{0, 0, 0, 0};
std::shared_ptr<Sprite> GameState::colorImage;
std::shared_ptr<Sprite> GameState::grayImage;
std::string GameState::libraryItemName;
LibraryItem* GameState::itemWatchingAd = nullptr;

void GameState::Reset() {
  continuousPaint = false;
  selectedNumber = 1;
  selectedColor = {0, 0, 0, 0};
  // Gives up this class's share only; other holders keep the sprite.
  colorImage.reset();
  grayImage.reset();
  libraryItemName.clear();
  itemWatchingAd = nullptr;
}

}  // namespace tesserae
