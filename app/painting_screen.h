// The painting screen's scene: the board with its tile pool, layers' material and
// completion picture, the board camera (with its pan and zoom controller) and the
// fixed camera, and the main canvas with the drag surface, the top bar (back button,
// zoom slider) and the palette bar with the fill tool's toggle. Values chosen here are listed in docs/board.md.
//
// Everything is built hidden. Show the canvas before the board objects: the palette
// bar hides its marker when it becomes active, and the board's loading shows it.
#pragma once
#include "app/player_features_builder.h"

namespace tesserae {

class Board;
class BottomButtons;
class Button;
class Camera;
class EdgeArrows;
class EventHandler;
class Handedness;
class FillTool;
class NumberPicker;
class OverviewMap;
class GameObject;
class MainCamera;
class Slider;
class TilePooler;
class Transform;
class World;

struct PaintingScreen {
  // How far below the top bar's middle the zoom slider (and the progress beside it) sit.
  static constexpr float kSliderDrop = -16;
  // The map button's left edge: a touch area and a gap past the back button's.
  static constexpr float kMapButtonLeft = 186;
  GameObject* canvas = nullptr;         // "MainCanvas": UI root, 1080 x 1920 matched on height
  GameObject* screenObjects = nullptr;  // "MainScreen": world root of the board's objects
  Board* board = nullptr;
  Camera* boardCam = nullptr;
  Camera* fixedCam = nullptr;  // conversions only: its component is disabled, so it draws nothing
  MainCamera* mainCam = nullptr;
  TilePooler* tilePooler = nullptr;
  GameObject* completeArt = nullptr;
  GameObject* dragSurface = nullptr;
  EventHandler* eventHandler = nullptr;
  Transform* topTr = nullptr;
  Button* backButton = nullptr;  // "BackButton"; bound by the home controller
  Slider* zoomSlider = nullptr;  // "ZoomSlider"
  BottomButtons* bottomButtons = nullptr;
  PaintingExtras extras;                 // progress, find-next, keyboard play, time-lapse player
  FillTool* fillTool = nullptr;          // "FillToolButton", above the palette bar's right end
  Handedness* handedness = nullptr;      // mirrors the tools for the left hand
  EdgeArrows* edgeArrows = nullptr;      // "EdgeArrows": the arrows to the last tiles out of view
  NumberPicker* numberPicker = nullptr;  // "PickerButton", beside the fill toggle
  OverviewMap* overviewMap = nullptr;    // "OverviewMap", opened by "MapButton" in the top bar
};

struct PaintingScreenOptions {
  float topBarHeight = 150;  // canvas units
  int poolAmount = 20;
};

PaintingScreen BuildPaintingScreen(World& world, const PaintingScreenOptions& options = {});
// Shows (canvas first, then the board's objects, which loads GameState's picture) or
// hides the screen.
void ShowPaintingScreen(PaintingScreen& screen, bool show);

}  // namespace tesserae
