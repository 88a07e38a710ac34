/*
 * Builds two separate trees in the world, a UI canvas and a root for the board's objects, and
 * switches both on or off together. The controls are made first, then the cameras and the board,
 * and a struct of pointers is filled along the way. Controls made before the board get their
 * pointer to it near the end. The extras and the overview map are handed that struct, so they come
 * after the wiring. The struct is returned by value, and its pointers still lead to the same
 * objects.
 */
#include "app/painting_screen.h"

#include <memory>

#include "app/icons.h"
#include "app/overview_map_builder.h"
#include "app/palette_bar_builder.h"
#include "app/toast_clearance.h"
#include "app/top_bar_layout.h"
#include "app/ui_builder.h"
#include "board/board.h"
#include "board/bottom_buttons.h"
#include "board/edge_arrows.h"
#include "board/event_handler.h"
#include "board/fill_tool.h"
#include "board/handedness.h"
#include "board/main_camera.h"
#include "board/number_picker.h"
#include "board/tile_pooler.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/renderers.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

namespace {

constexpr Color kBackground{0.96f, 0.96f, 0.97f, 1};
constexpr Color kTopBar{1, 1, 1, 1};
constexpr Color kSliderFill{0.35f, 0.55f, 0.95f, 1};
constexpr float kCameraZ = -10;
// Below the middle of the top bar, so the advert strip along the top edge (50 units)
// never covers the handle.
constexpr float kSliderDrop = PaintingScreen::kSliderDrop;

Slider* BuildZoomSlider(GameObject* topBar) {
  // With a bar 150 units high the middle is 75 below the top edge. The drop of -16 puts the
  // slider's centre at 91, so its 48-unit rect starts at 67, below the advert strip's 50.
  GameObject* o =
      MakeRect(topBar, "ZoomSlider", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-30, kSliderDrop}, {560, 48});
  Slider* slider = AddSlider(o, ui::kSliderTrack, kSliderFill, ui::kButton, 40, {40, 16});
  slider->minValue = 0;
  slider->maxValue = 1;
  return slider;
}

}  // namespace

PaintingScreen BuildPaintingScreen(World& w, const PaintingScreenOptions& options) {
  PaintingScreen s;

  // The canvas, hidden until the screen is shown.
  s.canvas = w.CreateUIObject("MainCanvas");
  s.canvas->SetActive(false);
  s.canvas->AddComponent<Canvas>();
  auto* scaler = s.canvas->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  // Scale follows the height alone: a 600 x 800 window gives 800 / 1920, about 0.42 pixels a unit,
  // and a canvas 1440 units wide. The width varies, so controls are anchored to edges or middles.
  scaler->matchWidthOrHeight = 1;

  // The drag surface first, so every other control lies over it.
  s.dragSurface = w.CreateUIObject("DragSurface", s.canvas);
  s.dragSurface->transform().Stretch();
  AddImage(s.dragSurface, Color::Clear());
  s.eventHandler = s.dragSurface->AddComponent<EventHandler>();

  GameObject* top = MakeRect(s.canvas, "TopBar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, options.topBarHeight});
  AddImage(top, kTopBar);
  top->AddComponent<ToastClearance>();
  s.topTr = &top->transform();
  GameObject* back = MakeRect(top, "BackButton", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {30, 0}, {110, 110});
  s.backButton = AddButton(back, ui::kButton);
  AddIcon(MakeCentred(back, "Icon", {0, 0}, {72, 72}), Icon::Back, Color::White());
  s.zoomSlider = BuildZoomSlider(top);
  // Only the left limit is set here. BuildPaintingExtras looks this component up on the bar to set
  // the right one, so it must be added before that call.
  auto* barLayout = top->AddComponent<TopBarLayout>();
  barLayout->slider = &s.zoomSlider->transform();
  barLayout->left = 30 + 110 + (ui::kTouch - 110) / 2 + ui::kGap;  // past the back button's touch area

  s.bottomButtons = BuildPaletteBar(w, s.canvas);
  s.fillTool = BuildFillToggle(s.bottomButtons);
  s.numberPicker = BuildPickerToggle(s.fillTool, s.bottomButtons);
  s.handedness = s.canvas->AddComponent<Handedness>();
  s.handedness->Add(&s.fillTool->transform());
  s.handedness->Add(&s.numberPicker->transform());
  s.edgeArrows = MakeStretched(s.canvas, "EdgeArrows")->AddComponent<EdgeArrows>();
  s.edgeArrows->topBar = s.topTr;
  s.edgeArrows->paletteBar = &s.bottomButtons->scrollRect->transform();

  // The world side.
  s.screenObjects = w.CreateObject("MainScreen");
  // Switched off before it has children, so the components below are fully wired before they are
  // first active.
  s.screenObjects->SetActive(false);

  GameObject* camObject = w.CreateObject("BoardCamera", s.screenObjects);
  camObject->transform().SetLocalPosition({0, 0, kCameraZ});
  s.boardCam = camObject->AddComponent<Camera>();
  s.boardCam->backgroundColor = kBackground;
  s.mainCam = camObject->AddComponent<MainCamera>();

  GameObject* fixedObject = w.CreateObject("FixedCamera", s.screenObjects);
  fixedObject->transform().SetLocalPosition({0, 0, kCameraZ});
  s.fixedCam = fixedObject->AddComponent<Camera>();
  s.fixedCam->clearColor = false;
  // The disabled camera is still handed to the board and to MainCamera below.
  s.fixedCam->SetEnabled(false);

  GameObject* pool = w.CreateObject("TilePool", s.screenObjects);
  s.tilePooler = pool->AddComponent<TilePooler>();
  s.tilePooler->poolAmount = options.poolAmount;

  s.completeArt = w.CreateObject("CompleteArt", s.screenObjects);
  s.completeArt->AddComponent<SpriteRenderer>();
  // Has its own switch, so activating MainScreen does not reveal the picture.
  s.completeArt->SetActive(false);

  GameObject* boardObject = w.CreateObject("Board", s.screenObjects);
  s.board = boardObject->AddComponent<Board>();
  Board& b = *s.board;
  auto material = std::make_shared<Material>();
  material->name = "Board";
  material->minVisibleAlpha = 0.01f;
  material->faintAlpha = 0.45f;
  b.material = material;
  b.backColor = {0.80f, 0.80f, 0.82f, 1};
  b.markedOrthographicSize = 2.6f;
  b.minOrthographicSize = 0.8f;
  b.boardCam = s.boardCam;
  b.fixedCam = s.fixedCam;
  b.slider = s.zoomSlider;
  b.bottomButtons = s.bottomButtons;
  // The board takes the drag surface's GameObject here, not the EventHandler component on it.
  b.eventHandler = s.dragSurface;
  b.mainCam = s.mainCam;
  b.tilePooler = s.tilePooler;
  b.completeArt = s.completeArt;
  b.mainCanvasTr = &s.canvas->transform();
  b.topTr = s.topTr;
  b.fillTool = s.fillTool;
  // The fill tool, edge arrows and picker were built with the canvas, before the board existed, so
  // their pointers back to it are set here.
  s.fillTool->board = s.board;
  b.numberPicker = s.numberPicker;
  s.edgeArrows->board = s.board;
  s.numberPicker->board = s.board;

  s.mainCam->fixedCamera = s.fixedCam;
  s.mainCam->mainCamera = s.boardCam;
  s.mainCam->board = s.board;
  s.eventHandler->mainCam = s.mainCam;
  // Reads the board, top bar, palette bar and completion picture from s, so those fields must be
  // filled by now.
  s.extras = BuildPaintingExtras(w, s);
  s.overviewMap = BuildOverviewMap(s);  // last: over every other control
  return s;
}

void ShowPaintingScreen(PaintingScreen& screen, bool show) {
  if (show) {
    screen.canvas->SetActive(true);
    screen.screenObjects->SetActive(true);
  } else {
    // The reverse of showing: the board's objects go inactive while the canvas is still active.
    screen.screenObjects->SetActive(false);
    screen.canvas->SetActive(false);
  }
}

}  // namespace tesserae
