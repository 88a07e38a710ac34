// The selection shared between the home screen, the palette bar and the board. Static
// only; nothing here persists.
#pragma once
#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/sprite.h"

namespace tesserae {

class LibraryItem;

class GameState {
 public:
  GameState() = delete;

  // The preference listing the finished and started pictures (My Works), written by
  // the board and read by the home screen.
  static constexpr const char* kMyWorkKey = "mywork_items";

  // A hold turned into continuous painting; cleared by the drag surface's pointer-up.
  static bool continuousPaint;
  // The palette selection (written by the palette bar, read by the tiles).
  static int selectedNumber;
  static Color selectedColor;
  // The picture to paint: 100 pixels a unit, centred pivot, readable textures.
  static std::shared_ptr<Sprite> colorImage;
  static std::shared_ptr<Sprite> grayImage;
  static std::string libraryItemName;
  // The item whose rewarded video is playing; not owned.
  static LibraryItem* itemWatchingAd;

  // Back to the start values (tests, and a fresh world).
  static void Reset();
};

}  // namespace tesserae
