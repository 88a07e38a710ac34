#include "library/game_controller.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "ads/cutils_lovin.h"
#include "ads/simulated_ad_network.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "board/board.h"
#include "board/keyboard_play.h"
#include "dialogs/dialog_controller.h"
#include "engine/game_object.h"
#include "engine/http_get.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/share_sheet.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/tween.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/url.h"
#include "engine/world.h"
#include "library/footer_button.h"
#include "library/library_item.h"
#include "services/cutils.h"
#include "services/game_config.h"
#include "services/game_state.h"
#include "services/timer.h"
#include "services/toast.h"

namespace tesserae {

namespace {

constexpr const char* kMyCreateKey = "mycreate_items";
constexpr const char* kPlaceholderName = "Empty";
constexpr const char* kShareFileName = "screenshot";

const Config& Configured() {
  static const Config defaults;
  return GameConfig::instance ? static_cast<const Config&>(*GameConfig::instance) : defaults;
}

std::vector<std::string> ReadList(const char* key) {
  return CUtils::BuildListFromString(PlayerPrefs::GetString(key), '|');
}

void SetActive(GameObject* o, bool active) {
  if (o) o->SetActive(active);
}

}  // namespace

GameController* GameController::instance = nullptr;

GameController::GameController() = default;

GameController::~GameController() { Unset(); }

void GameController::OnDestroy() {
  Unset();
  cardPictures->DropAll();
}

void GameController::Unset() {
  if (instance == this) instance = nullptr;
  if (CompleteScreen::instance == this) CompleteScreen::instance = nullptr;
}

void GameController::Awake() {
  BaseController::Awake();
  instance = this;
  CompleteScreen::instance = this;
  world().time.targetFrameRate = 60;
}

void GameController::Start() {
  BaseController::Start();
  // Cards read the snapshot as they show; one written after they did is shown again.
  if (board)
    board->onSnapshotWritten = [](const std::string& name) {
      if (instance) instance->RefreshCards(name);
    };
  SetFooterActive(kLibraryTab);
  laidOutScreen_ = world().screenChanges();
  UpdateGridLayout();

  for (size_t i = 0; i < colorImages.size(); ++i) {
    const std::shared_ptr<Sprite>& color = colorImages[i];
    const std::shared_ptr<Sprite> gray = i < grayImages.size() ? grayImages[i] : nullptr;
    if (!color || !gray) continue;
    LibraryItem* item = NewItem(gridLayout);
    if (!item) break;
    item->colorImage = color;
    item->grayImage = gray;
    item->itemName = color->name;
    item->videoToUnlock = i < videoToUnlocks.size() && videoToUnlocks[i];
    allItems.push_back(color->name);
  }

  // One entry a name, the built-ins first: a stored entry named like one of them, or
  // like an earlier stored one, would share its files and progress.
  for (const LItem& entry : GetDownloadedItems()) {
    if (std::find(allItems.begin(), allItems.end(), entry.itemName) != allItems.end()) continue;
    AddItemToHome(entry, false);
    allItems.push_back(entry.itemName);
  }

  ChangeGameMusic();
  StartCoroutine(GetDataFromServer(Configured().jsonUrl));
}

// ---------------------------------------------------------------------------------
// Grids

int GameController::ColumnsFor(float canvasWidth) {
  return std::max(2, static_cast<int>(std::ceil(canvasWidth / kColumnWidth)));
}

float GameController::CellSizeFor(float canvasWidth, float spacing) {
  const int columns = ColumnsFor(canvasWidth);
  return (canvasWidth - spacing * static_cast<float>(columns - 1)) / static_cast<float>(columns);
}

void GameController::UpdateGridLayout() {
  if (!canvasTr) {
    Log::Warning("GameController: no canvas to size the grids from");
    return;
  }
  const float width = canvasTr->rect().width;
  const int columns = ColumnsFor(width);
  cellSize = CellSizeFor(width, gridLayout ? gridLayout->spacing.x : 0);
  for (GridLayoutGroup* grid : {gridLayout, myWorkGridLayout, createGridLayout}) {
    if (!grid) continue;
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = columns;
    grid->cellSize = {cellSize, cellSize};
    // A wheel notch scrolls the grid by a row of cards.
    if (Transform* parent = grid->transform().parent())
      if (auto* scroll = parent->gameObject->GetComponent<ScrollRect>())
        scroll->scrollSensitivity = cellSize + grid->spacing.y;
  }
}

void GameController::FitGridHeights() {
  for (GridLayoutGroup* grid : {gridLayout, myWorkGridLayout, createGridLayout})
    if (grid && grid->isActiveAndEnabled()) grid->transform().SetSizeWithCurrentAnchors(1, grid->preferredHeight());
}

LibraryItem* GameController::NewItem(GridLayoutGroup* grid) {
  if (!libraryItemPrefab || !grid) {
    Log::Warning("GameController: no item template or grid; the picture is left out");
    return nullptr;
  }
  LibraryItem* item = libraryItemPrefab(world());
  if (!item) return nullptr;
  item->transform().SetParent(&grid->transform(), false);  // as its last child
  item->transform().SetLocalScale(Vec3::One());
  return item;
}

void GameController::AddPlaceholder(GridLayoutGroup* grid) {
  if (grid) world().CreateUIObject(kPlaceholderName, grid->gameObject());
}

void GameController::DestroyChildren(GridLayoutGroup* grid, int keep) {
  if (!grid) return;
  Transform& t = grid->transform();
  for (int i = t.childCount() - 1; i >= keep; --i) grid->world().DestroyImmediate(t.GetChild(i)->gameObject);
}

// ---------------------------------------------------------------------------------
// Catalogue

Routine GameController::GetDataFromServer(std::string url) {
  if (url.empty()) co_return;
  if (!world().services.http) {
    Log::Warning("GameController: no HTTP client; the catalogue is not fetched");
    co_return;
  }
  HttpRequest request{url};
  request.headers.emplace_back("secret-key", Configured().jsonBinSecretKey);
  request.timeoutSeconds = kCatalogueTimeoutSeconds;
  // A longer document is refused when mapped; the transfer stops there too.
  request.maxBytes = LItems::kMaxDocumentBytes;
  // A named awaiter: GCC 12 mishandles the temporaries of an awaited aggregate.
  HttpGet fetch{std::move(request)};
  const HttpResponse response = co_await fetch;

  if (!response.ok) {
    Log::Error("Error: GetDataFromServer - " + response.error);
    SayCatalogueFailed();
    co_return;
  }
  const std::string text = response.Text();
  if (text.empty()) co_return;
  const std::vector<LItem> items = GetLibraryItems(text);
  if (!items.empty()) PlayerPrefs::SetString(KeyPref, text);
  for (const LItem& item : items) {
    // Several fetches may be in flight; each checks here, so a name comes in once.
    if (std::find(allItems.begin(), allItems.end(), item.itemName) != allItems.end()) continue;
    AddItemToHome(item, true);
    allItems.push_back(item.itemName);
  }
}

void GameController::SayCatalogueFailed() {
  if (world().application.saidOnce.insert(kCatalogueFailed).second)
    Toast::Say(kCatalogueFailed, kCatalogueFailedToastSeconds);
}

std::vector<LItem> GameController::GetDownloadedItems() {
  if (!PlayerPrefs::HasKey(KeyPref)) return {};
  const std::string stored = PlayerPrefs::GetString(KeyPref);
  if (stored.size() > LItems::kMaxDocumentBytes) {
    // Kept by a version without the cap; it would slow every save until replaced.
    Log::Warning("Catalogue: the stored copy is past the size cap and is dropped");
    PlayerPrefs::DeleteKey(KeyPref);
    return {};
  }
  return GetLibraryItems(stored);
}

std::vector<LItem> GameController::GetLibraryItems(const std::string& data) {
  std::vector<LItem> items = LItems::FromJson(data).items;
  // A catalogue may name its pictures relative to its own address.
  const std::string& base = Configured().jsonUrl;
  for (LItem& item : items)
    for (std::string* url : {&item.colorImageUrl, &item.grayImageUrl})
      if (!url->empty()) *url = Url::Resolve(base, *url);
  return items;
}

void GameController::AddItemToHome(const LItem& lItem, bool isDownloading) {
  if (!libraryItemPrefab || !gridLayout) {
    Log::Warning("GameController: no item template or grid; " + lItem.itemName + " is left out");
    return;
  }
  LibraryItem* item = libraryItemPrefab(world());
  if (!item) return;
  Transform& t = item->transform();
  if (isDownloading) {
    // Waits outside the grid until both pictures are in; it moves itself in then.
    t.SetParent(downloadingItemsTr ? downloadingItemsTr : &gridLayout->transform(), false);
    item->parentTr = &gridLayout->transform();
  } else {
    // A new child comes last; the top is the other choice.
    t.SetParent(&gridLayout->transform(), false);
    if (Configured().addItemsToTop) t.SetSiblingIndex(0);
  }
  t.SetLocalScale(Vec3::One());
  item->lItem = lItem;
}

void GameController::ChangeGameMusic() {
  static constexpr Music::Type kTracks[] = {Music::Type::MainMusic1, Music::Type::MainMusic2, Music::Type::MainMusic3};
  const double t = world().time.time;
  if (t - lastChangeTime <= kMusicPeriodSeconds) return;
  if (Music::instance)
    Music::instance->Play(kTracks[selectMusicIndex]);
  else
    Log::Warning("GameController: no music player");
  selectMusicIndex = (selectMusicIndex + 1) % 3;
  lastChangeTime = t;
}

// ---------------------------------------------------------------------------------
// Tabs and screens

void GameController::OnTabClick(int tabIndex) {
  SetFooterActive(tabIndex);
  DoTab(tabIndex);
  Sound::PlayButton();
}

void GameController::SetFooterActive(int footerIndex) {
  for (size_t i = 0; i < footerbuttons.size(); ++i)
    if (footerbuttons[i]) footerbuttons[i]->SetActive(static_cast<int>(i) == footerIndex);
  for (size_t i = 0; i < tabContents.size(); ++i) SetActive(tabContents[i], static_cast<int>(i) == footerIndex);
  currentTab = footerIndex;
}

void GameController::DoTab(int tabIndex) {
  switch (tabIndex) {
    case kLibraryTab:
      StartCoroutine(GetDataFromServer(Configured().jsonUrl));
      break;
    case kMyWorkTab:
      OnMyWorkClick();
      break;
    case kCreateTab:
      OnCreateTabClick();
      break;
    default:
      break;
  }
}

void GameController::OnMyWorkClick() {
  DestroyChildren(myWorkGridLayout, 0);
  const std::vector<std::string> names = ReadList(LibraryItem::kMyWorkKey);
  if (names.empty()) {
    SetActive(nowork, true);
    return;
  }
  SetActive(nowork, false);
  for (const std::string& name : names) {
    LibraryItem* item = NewItem(myWorkGridLayout);
    if (!item) return;
    item->itemName = name;
    for (size_t i = 0; i < colorImages.size(); ++i) {
      if (!colorImages[i] || colorImages[i]->name != name) continue;
      item->colorImage = colorImages[i];
      item->grayImage = i < grayImages.size() ? grayImages[i] : nullptr;
      break;
    }
  }
  if (names.size() == 1) AddPlaceholder(myWorkGridLayout);
}

void GameController::OnCreateTabClick() {
  CUtils::ShowInterstitialAd();
  SetActive(createListItems, true);
  SetActive(createScreen, false);
  // The first cell is the create button of the scene; the entries follow it.
  DestroyChildren(createGridLayout, 1);
  const std::vector<std::string> names = ReadList(kMyCreateKey);
  for (const std::string& name : names) {
    LibraryItem* item = NewItem(createGridLayout);
    if (!item) return;
    item->itemName = name;
  }
  if (names.empty()) AddPlaceholder(createGridLayout);
}

void GameController::OnCreateButtonClick() {
  Sound::PlayButton();
  Timer::Schedule(this, 0, [this] { PickImage(-1); });
}

void GameController::PickImage(int maxSize) {
  if (!createManager) {
    Log::Warning("PickImage: this scene has no create screen");
    return;
  }
  createManager->PickFromGallery(maxSize);
}

void GameController::OnBackFromCreateScreen() {
  SetActive(createListItems, true);
  SetActive(createScreen, false);
}

void GameController::OnLibraryItemClicked(LibraryItem* item) {
  if (!item) return;
  if (!item->loaded()) {
    if (Toast::instance) Toast::instance->ShowMessage("Picture is still loading", LibraryItem::kToastSeconds);
    return;
  }
  std::shared_ptr<Sprite> color, gray;
  bool tooLarge = false;
  if (!item->OpenPictures(color, gray, tooLarge)) {
    Log::Error("Picture " + item->itemName + ": its files could not be read; not opened");
    if (Toast::instance)
      Toast::instance->ShowMessage(tooLarge ? kPictureTooLarge : kPictureUnreadable, LibraryItem::kToastSeconds);
    return;
  }
  GameState::colorImage = std::move(color);
  GameState::grayImage = std::move(gray);
  GameState::libraryItemName = item->itemName;
  GotoMainScreen();
}

void GameController::GotoMainScreen() {
  // Every way to a board (the library, create, --picture) passes here: a picture whose
  // board would not fit is refused before any of it is built.
  const Texture* color = GameState::colorImage ? GameState::colorImage->texture.get() : nullptr;
  if (color && uint64_t(color->width()) * uint64_t(color->height()) > GameConfig::MaxTiles()) {
    Log::Error("Picture " + GameState::libraryItemName + " of " + std::to_string(color->width()) + " x " +
               std::to_string(color->height()) + " pixels has more than the " + std::to_string(GameConfig::MaxTiles()) +
               " tiles a board may have; not opened");
    if (Toast::instance) Toast::instance->ShowMessage(kPictureTooLarge, LibraryItem::kToastSeconds);
    return;
  }
  Timer::Schedule(this, 0, [this] {
    // Within the tile limit, memory can still run out (a smaller phone, a low limit):
    // back home, the board's half-built load freed, rather than a crash.
    auto outOfMemory = [this](const char* what) {
      Log::Error("Picture " + GameState::libraryItemName + ": not enough memory to open it (" + what + ")");
      SetActive(mainScreenObjects, false);
      SetActive(canvasMain, false);
      if (board) board->ResetVariables();
      SetActive(canvasHome, true);
      if (Toast::instance) Toast::instance->ShowMessage(kPictureTooLarge, LibraryItem::kToastSeconds);
    };
    try {
      SetActive(canvasHome, false);
      // The canvas before the board's objects: the board's loading lays out its palette.
      SetActive(canvasMain, true);
      SetActive(mainScreenObjects, true);
    } catch (const std::bad_alloc& e) {
      outOfMemory(e.what());
    } catch (const std::length_error& e) {
      outOfMemory(e.what());
    }
  });
  Sound::PlayButton();
  ChangeGameMusic();
}

void GameController::OnMainBackClick() {
  CUtilsLovin::ShowInterstitialAdLovin();
  CUtils::CloseBannerAd();
  Sound::PlayButton();
  if (board) board->SaveProgress();
  // Deferred steps of this visit (a dialog still to come, a replay) lapse now.
  ++paintingVisit_;
  ++dialogShow_;
  dialogOpen_ = false;
  SetActive(dialogOverlay, false);
  SetActive(completeDialog, false);
  SetActive(canvasHome, true);
  SetActive(mainScreenObjects, false);
  SetActive(canvasMain, false);
  if (board) board->ResetVariables();
  ChangeGameMusic();
  DoTab(currentTab);
}

void GameController::RefreshCards(const std::string& name) {
  for (LibraryItem* item : world().FindObjectsOfType<LibraryItem>())
    if (item->itemName == name && item->initialized) {
      item->UpdateStatus();
      item->UpdateUI();
    }
}

bool GameController::IsHomeShown() const { return canvasHome && canvasHome->activeInHierarchy(); }

bool GameController::IsPaintingShown() const { return canvasMain && canvasMain->activeInHierarchy(); }

// ---------------------------------------------------------------------------------
// Completion

void GameController::OnComplete(float delay, bool canReplay) {
  lastCompleteDelay = delay;
  lastCompleteReplay = canReplay;
  ++completeCount;
  const int visit = paintingVisit_;
  Timer::Schedule(this, delay, [this, visit, canReplay] {
    // Left the painting screen before the dialog was due: it has nothing to show.
    if (visit != paintingVisit_) return;
    ShowCompleteDialog(canReplay);
  });
  Timer::Schedule(this, kDialogSeconds, [] { CUtils::ShowInterstitialAd(); });
}

void GameController::ShowCompleteDialog(bool canReplay) {
  if (slider) slider->gameObject()->SetActive(false);
  SetActive(dialogOverlay, true);
  SetActive(completeDialog, true);
  SetActive(shareButton, !canReplay);
  SetActive(shareAndReplayGroup, canReplay);
  ++dialogShow_;
  dialogOpen_ = true;
  if (!completeDialog) return;
  if (completeOutTr) completeDialog->transform().SetPosition(completeOutTr->position());
  if (completeInTr) world().tweens().MoveTo(completeDialog, completeInTr->position(), kDialogSeconds);
}

void GameController::CloseCompleteDialog() {
  SetActive(dialogOverlay, false);
  dialogOpen_ = false;
  if (completeDialog && completeOutTr)
    world().tweens().MoveTo(completeDialog, completeOutTr->position(), kDialogSeconds);
  const int show = dialogShow_;
  Timer::Schedule(this, kDialogSeconds, [this, show] {
    // A dialog shown again meanwhile stays.
    if (show == dialogShow_) SetActive(completeDialog, false);
  });
  Sound::PlayButton();
}

void GameController::ShareCompleteGame() {
  // One share a dialog: a second tap while it slides out does nothing.
  if (!dialogOpen_) return;
  CloseCompleteDialog();
  StartCoroutine(ShareScreenshot());
  Sound::PlayButton();
}

Routine GameController::ShareScreenshot() {
  const int visit = paintingVisit_;
  co_await WaitForSeconds{kDialogSeconds};
  co_await EndOfFrame{};
  if (visit != paintingVisit_) co_return;  // the finished picture is no longer on screen
  ShareSheet* sheet = world().services.shareSheet;
  if (!sheet) {
    Log::Warning("No share sheet on this platform: the picture is not shared");
    co_return;
  }
  sheet->CaptureAndShare(kShareFileName, "", "");
}

void GameController::ReplayGame() {
  if (!dialogOpen_) return;
  DialogController* dialogs = DialogController::instance;
  if (!dialogs) {
    // Clearing a finished picture needs the player's yes; without a way to ask, keep it.
    Log::Warning("ReplayGame: no dialogs to ask with; the finished picture is kept");
    return;
  }
  const int show = dialogShow_;
  dialogs->ShowYesNoDialog(
      kReplayQuestion, kReplayWarning,
      [this, show] {
        // Only the completion dialog it was asked from may still replay.
        if (show == dialogShow_) ReplayConfirmed();
      },
      nullptr, DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
}

void GameController::ReplayConfirmed() {
  if (!dialogOpen_) return;
  CloseCompleteDialog();
  const int visit = paintingVisit_;
  Timer::Schedule(this, kDialogSeconds, [this, visit] {
    if (visit != paintingVisit_ || !board) return;
    board->DeleteProgress();
    board->ResetVariables();
    board->RunEnablingRoutine();
    ChangeGameMusic();
  });
}

void GameController::OnUserClickAdsSettings() {
  PlayerPrefs::SetInt("npa", -1);
  world().LoadScene(0);
}

// ---------------------------------------------------------------------------------
// Frame

void GameController::Relayout() {
  laidOutScreen_ = world().screenChanges();
  UpdateGridLayout();
  FitGridHeights();
  // The completion dialog's resting places are anchored and moved with the screen.
  if (completeDialog && completeDialog->activeSelf()) {
    Transform* rest = dialogOpen_ ? completeInTr : completeOutTr;
    world().tweens().StopAll(completeDialog);
    if (rest) completeDialog->transform().SetPosition(rest->position());
  }
}

void GameController::Update() {
  cardPictures->Poll();
  if (board && !board->gameObject()->activeInHierarchy()) board->PollSnapshots();  // a snapshot saved by Back
  if (world().screenChanges() != laidOutScreen_) Relayout();
  const Input& input = world().input;
  if (!input.GetKey(KeyCode::Escape)) {
    backKeyTaken_ = false;
    return;
  }
  // A press that closes a dialog is the dialog's, for as long as it is held.
  if (input.GetKeyDown(KeyCode::Escape) &&
      (dialogWasShowing_ || (DialogController::instance && DialogController::instance->IsDialogShowing())))
    backKeyTaken_ = true;
  if (backKeyTaken_ || !input.GetKeyDown(KeyCode::Escape)) return;
  // One step back a press: held on, it must not go on to quit from the home screen.
  backKeyTaken_ = true;
  // A full-screen advert covers everything: the press closes it, as its close button does.
  if (auto* ads = world().FindObjectOfType<SimulatedAdNetwork>();
      ads && ads->showing() != SimulatedAdNetwork::FullScreen::None) {
    ads->CloseFullScreen();
    return;
  }
  // The keys' help over the board closes itself on this press.
  if (auto* keys = world().FindObjectOfType<KeyboardPlay>();
      keys && keys->helpOverlay && keys->helpOverlay->activeSelf())
    return;
  if (IsPaintingShown()) {
    if (dialogOpen_)
      CloseCompleteDialog();
    else
      OnMainBackClick();
  } else if (createScreen && createScreen->activeInHierarchy()) {
    OnBackFromCreateScreen();
  } else if (IsHomeShown()) {
    world().Quit(0);
  }
}

void GameController::LateUpdate() {
  FitGridHeights();
  dialogWasShowing_ = DialogController::instance && DialogController::instance->IsDialogShowing();
}

}  // namespace tesserae
