// The home screen's controller: sizes the three picture grids, fills the library with
// the built-in pictures, the stored catalogue and new catalogue pictures fetched over
// HTTP, rotates the music, and runs the navigation: the footer tabs, the step to the
// painting screen and back, and the completion dialog with share and replay.
//
// Lives on an object of its own that stays active on both screens: the deferred
// steps of the completion flow run on it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/complete_screen.h"
#include "engine/routine.h"
#include "library/card_pictures.h"
#include "library/create_screen.h"
#include "library/l_item.h"
#include "services/base_controller.h"

namespace tesserae {

class Board;
class FooterButton;
class GameObject;
class GridLayoutGroup;
class LibraryItem;
class Slider;
class Sprite;
class Transform;

class GameController : public BaseController, public CompleteScreen {
 public:
  // A copy of the item template: a new root object carrying a LibraryItem.
  using LibraryItemTemplate = std::function<LibraryItem*(World&)>;

  static constexpr int kLibraryTab = 0;
  static constexpr int kMyWorkTab = 1;
  static constexpr int kCreateTab = 2;
  static constexpr float kColumnWidth = 450;     // canvas units a column, at most
  static constexpr float kDialogSeconds = 0.3f;  // completion dialog's move in and out
  static constexpr double kCatalogueTimeoutSeconds = 15;
  static constexpr double kMusicPeriodSeconds = 60;
  static constexpr const char* kReplayQuestion = "Paint this picture again?";
  static constexpr const char* kReplayWarning = "Your finished picture will be cleared.";
  static constexpr const char* kPictureTooLarge = "This picture is too large to paint";
  // A card whose picture files have gone or were damaged since it was shown.
  static constexpr const char* kPictureUnreadable = "Couldn't read this picture";
  // When the catalogue cannot be fetched, for whatever reason (the log says which):
  // once a run, as the library tab fetches again at every visit.
  static constexpr const char* kCatalogueFailed = "Couldn't load new pictures";
  static constexpr float kCatalogueFailedToastSeconds = 2.5f;

  GameController();
  ~GameController() override;

  // Set in the scene.
  std::vector<std::shared_ptr<Sprite>> colorImages;  // built-in pictures; null: left out
  std::vector<std::shared_ptr<Sprite>> grayImages;   // index for index, at least as long
  std::vector<bool> videoToUnlocks;                  // may be shorter: the rest are unlocked
  Transform* canvasTr = nullptr;                     // its width sets the grid columns
  std::vector<FooterButton*> footerbuttons;          // in tab order
  GridLayoutGroup* gridLayout = nullptr;
  GridLayoutGroup* myWorkGridLayout = nullptr;
  GridLayoutGroup* createGridLayout = nullptr;
  Board* board = nullptr;
  Slider* slider = nullptr;  // the board's zoom slider
  LibraryItemTemplate libraryItemPrefab;
  std::vector<GameObject*> tabContents;  // index for index with footerbuttons
  GameObject* nowork = nullptr;
  GameObject* shareButton = nullptr;
  GameObject* shareAndReplayGroup = nullptr;
  GameObject* canvasHome = nullptr;
  GameObject* canvasMain = nullptr;
  GameObject* mainScreenObjects = nullptr;
  GameObject* completeDialog = nullptr;
  GameObject* dialogOverlay = nullptr;
  Transform* completeInTr = nullptr;
  Transform* completeOutTr = nullptr;
  GameObject* createListItems = nullptr;
  GameObject* createScreen = nullptr;
  CreateScreen* createManager = nullptr;
  Transform* downloadingItemsTr = nullptr;

  // Makes the cards' copies beside the game; polled every frame, dropped with the screen.
  std::shared_ptr<CardPictures::Reader> cardPictures = std::make_shared<CardPictures::Reader>();
  float cellSize = 0;  // grid cell side, canvas units
  std::string KeyPref = "library_items";
  std::vector<std::string> allItems;  // every name put into the library grid this run
  int currentTab = kLibraryTab;
  static GameController* instance;
  double lastChangeTime = -2147483648.0;
  int selectMusicIndex = 0;

  // What the last OnComplete asked for, and how many calls there were.
  float lastCompleteDelay = -1;
  bool lastCompleteReplay = false;
  int completeCount = 0;

  // Catalogue.
  Routine GetDataFromServer(std::string url);
  void SayCatalogueFailed();
  void AddItemToHome(const LItem& lItem, bool isDownloading);
  std::vector<LItem> GetDownloadedItems();
  std::vector<LItem> GetLibraryItems(const std::string& data);
  void ChangeGameMusic();
  // Columns and cell size of the three grids from the canvas width.
  void UpdateGridLayout();
  // Lays the home screen out again for the screen as it is now: the grids' columns
  // from the new width, the completion dialog at its resting place.
  void Relayout();
  static int ColumnsFor(float canvasWidth);
  static float CellSizeFor(float canvasWidth, float spacing);

  // Tabs and screens.
  void OnTabClick(int tabIndex);
  void SetFooterActive(int footerIndex);
  void DoTab(int tabIndex);
  void OnMyWorkClick();
  void OnCreateTabClick();
  void OnCreateButtonClick();
  void OnBackFromCreateScreen();
  void OnLibraryItemClicked(LibraryItem* item);
  // Opens the board on GameState's picture, unless it has more tiles than the config
  // allows or memory runs out building it: then the toast kPictureTooLarge.
  void GotoMainScreen();
  void OnMainBackClick();

  // Completion.
  // The board calls this with (0.3, false) when the last tile is painted and with
  // (0, true) when a finished picture is opened again.
  void OnComplete(float delay, bool canReplay) override;
  void CloseCompleteDialog();
  // Slides the completion dialog in (again, after a time-lapse has played).
  void ShowCompleteDialog(bool canReplay);
  void ShareCompleteGame();
  Routine ShareScreenshot();
  // Asks first ("Paint this picture again?"); only a yes clears the picture.
  void ReplayGame();
  void OnUserClickAdsSettings();

  // Opens the gallery picker; the create screen fills this in.
  virtual void PickImage(int maxSize);

  // The cards of this picture (by name) show its status and snapshot as they are now.
  void RefreshCards(const std::string& name);

  // Which screen shows.
  bool IsHomeShown() const;
  bool IsPaintingShown() const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // Clears the two instance pointers that hold this controller.
  void Unset();
  LibraryItem* NewItem(GridLayoutGroup* grid);
  void AddPlaceholder(GridLayoutGroup* grid);
  void ReplayConfirmed();
  static void DestroyChildren(GridLayoutGroup* grid, int keep);
  // Grows each grid's rect to the rows it holds, so its scroll view can reach them.
  void FitGridHeights();

  // Bumped whenever the painting screen is left or the dialog changes, so a deferred
  // step meant for an earlier state does nothing.
  int paintingVisit_ = 0;
  int dialogShow_ = 0;
  bool dialogOpen_ = false;        // shown and not yet closing
  bool backKeyTaken_ = false;      // this press of the back key belongs to a dialog
  bool dialogWasShowing_ = false;  // a dialog of the controller, as of the last frame
  long laidOutScreen_ = 0;         // World::screenChanges() as of the last layout
};

}  // namespace tesserae
