// The home screen's scene: the home canvas (header with the settings button, the three
// tab panels with their scroll views and grids, the footer of three tabs, the holder
// where new catalogue pictures wait), the completion dialog on a canvas of its own
// above the painting screen, and the library item template.
//
// Names for scripts: "SettingsButton"; footer tabs "LibraryTab", "MyWorksTab",
// "CreateTab"; grids "LibraryGrid", "MyWorkGrid", "CreateGrid"; "NoWork";
// "CreateButton" (the create grid's first cell); "CreateScreen"; items "Item_<name>"
// once started; the dialog's "ShareButton", "ReplayButton" and "CloseButton".
// Values chosen here are listed in docs/home.md.
#pragma once
#include <vector>

#include "library/game_controller.h"

namespace tesserae {

class Button;
class FooterButton;
class GameObject;
class GridLayoutGroup;
class ScrollRect;
class Transform;
class World;

struct HomeScreen {
  GameObject* canvas = nullptr;  // "HomeCanvas"
  std::vector<FooterButton*> footerButtons;
  std::vector<GameObject*> tabContents;  // "LibraryPanel", "MyWorksPanel", "CreatePanel"
  GridLayoutGroup* libraryGrid = nullptr;
  GridLayoutGroup* myWorkGrid = nullptr;
  GridLayoutGroup* createGrid = nullptr;
  ScrollRect* libraryScroll = nullptr;
  ScrollRect* myWorkScroll = nullptr;
  ScrollRect* createScroll = nullptr;
  GameObject* nowork = nullptr;           // "NoWork"
  GameObject* createListItems = nullptr;  // "CreateListItems"
  GameObject* createScreen = nullptr;     // "CreateScreen": an empty panel for the create screen
  Button* createButton = nullptr;         // "CreateButton"
  Button* settingsButton = nullptr;       // "SettingsButton"
  Transform* downloadingItemsTr = nullptr;

  GameObject* completeCanvas = nullptr;  // "CompleteCanvas"
  GameObject* completeDialog = nullptr;  // "CompleteDialog"
  GameObject* dialogOverlay = nullptr;   // "CompleteOverlay"
  Transform* completeInTr = nullptr;
  Transform* completeOutTr = nullptr;
  GameObject* shareButton = nullptr;          // the share button shown alone
  GameObject* shareAndReplayGroup = nullptr;  // "ShareAndReplay"
  Button* shareAloneButton = nullptr;
  Button* groupShareButton = nullptr;
  Button* replayButton = nullptr;
  Button* closeButton = nullptr;

  GameController::LibraryItemTemplate libraryItemPrefab;
};

struct HomeScreenOptions {
  float headerHeight = 170;  // canvas units
  float footerHeight = 180;
  float gridSpacing = 20;
  // The completion dialog's dimming leaves this much of the top uncovered, so the
  // painting screen's back button stays in reach.
  float overlayTopInset = 150;
};

// Everything hidden that starts hidden: the dialog, its overlay, the create screen and
// the my-works notice. The home canvas itself is shown.
HomeScreen BuildHomeScreen(World& world, const HomeScreenOptions& options = {});

// Binds the screen's controls to `controller` and fills its scene fields from it.
void BindHomeScreen(const HomeScreen& screen, GameController& controller);

}  // namespace tesserae
