// The scene set-up of the player features: on the painting screen the progress
// percentage and the find-next button in the top bar, keyboard play, counts on the
// palette buttons and the time-lapse player; the keys' help overlay (its own canvas,
// over every screen); and the completion dialog's Watch, GIF, PNG and Sheet buttons.
#pragma once

namespace tesserae {

class Button;
class FindNext;
class GameController;
class GameObject;
class KeyboardPlay;
class PageDots;
class PaintingTime;
class LibraryItem;
class ProgressView;
class Text;
class TimeLapsePlayer;
class World;
struct PaintingScreen;

struct PaintingExtras {
  Text* progressText = nullptr;      // "ProgressText"
  Button* findNextButton = nullptr;  // "FindNextButton"
  FindNext* findNext = nullptr;
  KeyboardPlay* keyboard = nullptr;
  ProgressView* progress = nullptr;
  TimeLapsePlayer* timeLapsePlayer = nullptr;
  GameObject* helpOverlay = nullptr;  // "HelpOverlay", hidden
  PageDots* pageDots = nullptr;       // "PageDots" over the palette, with its arrows
  PaintingTime* paintingTime = nullptr;
};

PaintingExtras BuildPaintingExtras(World& world, PaintingScreen& screen);
// A card's percentage plate, done badge and Watch button (CardBadge).
void AddCardBadge(GameObject* card, LibraryItem* item);
// The row of Watch / GIF / PNG / Sheet buttons under the completion dialog's share
// buttons.
void BuildCompletionExtras(World& world, GameObject* completeDialog, GameController* controller,
                           TimeLapsePlayer* player);

}  // namespace tesserae
