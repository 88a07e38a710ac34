// The whole scene played as a player plays it: open a picture, paint, go back, finish,
// the completion dialog and its share and replay, the back key, the settings dialog's
// ads settings (a scene reload), and the state dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ads/simulated_ad_network.h"
#include "app/desktop_file_picker.h"
#include "app/desktop_share_sheet.h"
#include "app/dump.h"
#include "board/keyboard_play.h"
#include "board/zoom_hint.h"
#include "dialogs/dialog_controller.h"
#include "dialogs/yes_no_dialog.h"
#include "engine/input.h"
#include "engine/player_prefs.h"
#include "engine/pref_store.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/works_backup.h"
#include "services/export_progress.h"
#include "services/game_master.h"
#include "services/toast.h"
#include "tests/library/home_fixture.h"

namespace tesserae::testing {
namespace {

using StrList = std::vector<std::string>;

class GameSceneTest : public HomeTest {
 protected:
  GameObject* dialog() { return scene.home.completeDialog; }
  // Opens "heart" and paints it to the end.
  void Finish() {
    Open("heart");
    // The completion dialog is not up yet when this returns, so each test decides how long to wait
    // for it.
    PaintAll();
  }
  // Compares x and y to within half a unit, which absorbs rounding at the end of a slide. Depth is
  // ignored.
  bool Near(Vec3 a, Vec3 b) { return std::fabs(a.x - b.x) < 0.5f && std::fabs(a.y - b.y) < 0.5f; }
};

TEST_F(GameSceneTest, OpeningAPictureShowsThePaintingScreenOnTheNextFrame) {
  Build();
  LibraryItem* heart = Item("heart");
  TapUI(heart->gameObject());
  // The tap's frame chose the picture; the screens change on the next.
  EXPECT_EQ(GameState::libraryItemName, "heart");
  EXPECT_EQ(GameState::colorImage, heart->colorImage);
  EXPECT_EQ(GameState::grayImage, heart->grayImage);
  EXPECT_TRUE(controller().IsHomeShown());
  hw->Frames(1);
  EXPECT_FALSE(controller().IsHomeShown());
  EXPECT_TRUE(controller().IsPaintingShown());
  EXPECT_TRUE(scene.painting.screenObjects->activeSelf());
  // The size is the side of the board, so 2 means 2 x 2 = 4 tiles.
  EXPECT_EQ(board().size, 2);
  EXPECT_EQ(board().tiles().size(), 4u);
}

TEST_F(GameSceneTest, PaintingOneTileAndGoingBackShowsTheSnapshotInTheLibrary) {
  Build();
  Open("heart");
  PaintTile(0, 0);
  Back();
  EXPECT_TRUE(controller().IsHomeShown());
  EXPECT_FALSE(controller().IsPaintingShown());
  EXPECT_FALSE(scene.painting.screenObjects->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetString("item_status_heart"), "painting");
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "heart");
  // The snapshot is made beside the game; the card shows it once it is written.
  WaitForSnapshots();
  ASSERT_TRUE(std::filesystem::exists(hw->dataDir() + "/heart.png"));

  LibraryItem* heart = Item("heart");
  EXPECT_EQ(heart->itemStatus, "painting");
  ASSERT_TRUE(heart->image->sprite);
  EXPECT_NE(heart->image->sprite, heart->grayImage);
  const Texture& shown = *heart->image->sprite->texture;
  EXPECT_EQ(shown.GetPixel32(0, 0), (Color32{220, 40, 40, 255}));  // the painted tile
  EXPECT_NE(shown.GetPixel32(0, 1), (Color32{220, 40, 40, 255}));  // still grey
}

// A flush that fails (here a folder where its temporary file goes) shows a toast and
// keeps the previous good file; the next flush, once the way is clear, saves it all.
// A value the store cannot take (here: more than a store kept small may grow by, as on
// a full disk) shows the toast once and costs only itself: the painting is stored,
// and the value is tried again at the next save.
TEST_F(GameSceneTest, AFailedSaveShowsAToastOnceCostsOnlyItsOwnWriteAndIsRetriedAtTheNextSave) {
  HeadlessOptions options;
  options.prefsLimits.maxDatabaseBytes = 256 << 10;
  MakeWorld(options);
  Build();
  Open("heart");
  auto stored = [&](const std::string& key) {
    PrefStore reread(hw->dataDir() + "/tesserae.db");
    reread.Load();
    return reread.HasKey(key) ? std::optional(reread.GetString(key)) : std::nullopt;
  };

  PlayerPrefs::SetString("filler", std::string(1 << 20, 'x'));
  PaintTile(0, 0);
  world().SetPaused(true);
  world().SetPaused(false);
  hw->Frames(1);
  EXPECT_EQ(Toast::instance->shownMessage(), "Couldn't save your progress");
  EXPECT_TRUE(Toast::instance->queue.empty());  // one toast, though it failed more than once
  EXPECT_EQ(stored("game_progress_heart"), PlayerPrefs::GetString("game_progress_heart"));
  EXPECT_FALSE(stored("filler"));

  PlayerPrefs::SetString("filler", "small now");
  world().SetPaused(true);
  world().SetPaused(false);
  EXPECT_EQ(stored("filler"), "small now");
}

// Killed (no Back, pause or quit) after the moments the player would call done: each
// is on disk already when the game starts again.
class KilledGameTest : public GameSceneTest {
 protected:
  // Killed now, started again on the same folder, the scene built.
  void KillAndStart() {
    hw->Kill();
    GameState::Reset();
    Build();
  }
};

TEST_F(KilledGameTest, TilesPaintedTwoSecondsBeforeAKillAreAllBack) {
  Build();
  Open("heart");
  PaintTile(0, 0);
  PaintTile(1, 1);
  const std::string painted = "1001";  // tiles are numbered column by column
  hw->Seconds(2);
  KillAndStart();
  EXPECT_EQ(PlayerPrefs::GetString("item_status_heart"), "painting");
  EXPECT_EQ(PlayerPrefs::GetString("game_progress_heart"), painted);
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "heart");
  Open("heart");
  EXPECT_TRUE(board().TileAt(0, 0).isPainted());
  EXPECT_TRUE(board().TileAt(1, 1).isPainted());
}

TEST_F(KilledGameTest, AFinishedPictureAnUnlockAndASettingSurviveAKillInTheFrameAfter) {
  Build();
  Finish();
  hw->Frames(1);
  KillAndStart();
  EXPECT_EQ(PlayerPrefs::GetString("item_status_heart"), "complete");
  EXPECT_FALSE(PlayerPrefs::HasKey("game_progress_heart"));
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "heart");

  Item("heart")->HandleUserEarnedReward();
  hw->Frames(1);
  KillAndStart();
  EXPECT_EQ(PlayerPrefs::GetInt("adUnlocked_heart"), 1);

  ASSERT_EQ(PlayerPrefs::GetInt("music_enabled", 1), 1);
  TapUI(scene.home.settingsButton->gameObject());
  hw->Seconds(0.5);
  GameObject* toggle = world().Find("MusicToggle");
  ASSERT_NE(toggle, nullptr);
  TapUI(toggle);
  KillAndStart();
  EXPECT_EQ(PlayerPrefs::GetInt("music_enabled", 1), 0);
}

// Closing the window, SIGTERM and a script's quit all end in a quit: the painting is
// saved whole, the snapshot too.
TEST_F(KilledGameTest, AQuitWhilePaintingSavesTheProgressAndTheSnapshot) {
  Build();
  Open("heart");
  PaintTile(0, 0);
  const std::string painted = "1000";
  world().Quit();
  KillAndStart();
  EXPECT_EQ(PlayerPrefs::GetString("game_progress_heart"), painted);
  EXPECT_TRUE(std::filesystem::exists(hw->dataDir() + "/heart.png"));
}

// Every way to a board passes the tile limit: a picture over it stays on the home
// screen with a toast, and no board is built.
TEST_F(GameSceneTest, APictureWithMoreTilesThanTheConfigAllowsIsNotOpened) {
  config.maxTiles = 3;  // heart is 2 x 2
  Build();
  TapUI(Item("heart")->gameObject());
  // One frame more than a normal opening needs, so a board that was wrongly allowed would be
  // showing by now.
  hw->Frames(2);
  EXPECT_TRUE(controller().IsHomeShown());
  EXPECT_FALSE(controller().IsPaintingShown());
  // A size of 0 is the state before any board has been built.
  EXPECT_EQ(board().size, 0);
  EXPECT_EQ(ToastShown(), "This picture is too large to paint");
  EXPECT_TRUE(Log::Contains("Picture heart of 2 x 2 pixels has more than the 3 tiles a board may have; not opened"));
}

TEST_F(GameSceneTest, FinishingShowsTheDialogAThirdOfASecondLaterWithShareOnly) {
  Build();
  Finish();
  EXPECT_EQ(PlayerPrefs::GetString("item_status_heart"), "complete");
  EXPECT_FALSE(dialog()->activeSelf());
  hw->Seconds(0.25);
  EXPECT_FALSE(dialog()->activeSelf());
  // Now 0.25 + 0.1 = 0.35 seconds have passed, just over the third of a second the dialog waits.
  hw->Seconds(0.1);
  ASSERT_TRUE(dialog()->activeSelf());
  EXPECT_TRUE(scene.home.dialogOverlay->activeSelf());
  EXPECT_TRUE(scene.home.shareButton->activeSelf());
  EXPECT_FALSE(scene.home.shareAndReplayGroup->activeSelf());
  EXPECT_FALSE(scene.painting.zoomSlider->gameObject()->activeSelf());
  // It slides in from below.
  EXPECT_LT(dialog()->transform().position().y, scene.home.completeInTr->position().y - 1);
  // The slide fits in another 0.35 seconds, which is why other tests wait 0.7 after finishing
  // before they tap the dialog.
  hw->Seconds(0.35);
  EXPECT_TRUE(Near(dialog()->transform().position(), scene.home.completeInTr->position()));
}

TEST_F(GameSceneTest, AFinishedPictureOpenedAgainShowsShareAndReplayAtOnce) {
  Build();
  Finish();
  hw->Seconds(1);
  // Leaving the painting screen also takes down the open dialog, so it does not stay over the
  // library.
  Back();
  EXPECT_FALSE(dialog()->activeSelf());
  EXPECT_EQ(Item("heart")->itemStatus, "complete");
  EXPECT_TRUE(ShowsSprite(Item("heart"), Item("heart")->colorImage));

  Open("heart");
  hw->Frames(1);
  ASSERT_TRUE(dialog()->activeSelf());
  // The two sets of buttons exclude each other: share alone just after finishing, share with
  // replay when a finished picture is opened again.
  EXPECT_FALSE(scene.home.shareButton->activeSelf());
  EXPECT_TRUE(scene.home.shareAndReplayGroup->activeSelf());
  EXPECT_FLOAT_EQ(controller().lastCompleteDelay, 0);
  EXPECT_TRUE(controller().lastCompleteReplay);
}

// The yes/no dialog's answer button, once the question is up.
GameObject* AnswerButton(const char* name) {
  // Gives null when no dialog is up or another kind is, so tests assert on the result before they
  // tap it.
  DialogController* dialogs = DialogController::instance;
  if (!dialogs || !dialogs->IsDialogShowing(DialogType::YesNo)) return nullptr;
  return dialogs->current->gameObject()->Find(name);
}

TEST_F(GameSceneTest, ReplayAsksFirstAndNoKeepsTheFinishedPicture) {
  Build();
  Finish();
  hw->Seconds(1);
  Back();
  Open("heart");
  // A tap lands where the button is at that moment, so the slide has to be over first.
  hw->Seconds(0.4);
  TapUI(scene.home.replayButton->gameObject());
  ASSERT_NE(AnswerButton("NoButton"), nullptr);
  // The cast is sound because AnswerButton has just found a yes/no dialog as the current one.
  auto* question = static_cast<YesNoDialog*>(DialogController::instance->current);
  EXPECT_EQ(question->title->text, "Paint this picture again?");
  EXPECT_EQ(question->message->text, "Your finished picture will be cleared.");
  // The button exists at once, but the question needs time to open before a tap on it counts.
  hw->Seconds(0.5);
  TapUI(AnswerButton("NoButton"));
  hw->Seconds(1);
  EXPECT_FALSE(DialogController::instance->IsDialogShowing());
  // Nothing cleared: the completion dialog is still there to share or replay.
  EXPECT_TRUE(dialog()->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetString("item_status_heart"), "complete");
  EXPECT_TRUE(board().isGameComplete);
  EXPECT_TRUE(board().NotPaintedTiles().empty());

  // Escape answers like no.
  TapUI(scene.home.replayButton->gameObject());
  hw->Seconds(0.5);
  ASSERT_NE(AnswerButton("YesButton"), nullptr);
  // The press is used up by the question. The completion dialog and the painting screen under it
  // both stay.
  hw->Key(KeyCode::Escape);
  hw->Seconds(1);
  EXPECT_FALSE(DialogController::instance->IsDialogShowing());
  EXPECT_TRUE(dialog()->activeSelf());
  EXPECT_TRUE(controller().IsPaintingShown());
  EXPECT_TRUE(board().isGameComplete);
}

TEST_F(GameSceneTest, ReplayClearsTheStatusAndProgressAndStartsThePictureAgain) {
  Build();
  Open("heart");
  // One tile is painted and left first, so a status and partial progress are already stored before
  // the picture is finished. Replay has to clear both.
  PaintTile(0, 0);
  Back();
  Open("heart");
  PaintAll();
  hw->Seconds(1);
  Back();
  Open("heart");
  hw->Seconds(0.4);  // slid in
  TapUI(scene.home.replayButton->gameObject());
  EXPECT_EQ(PlayerPrefs::GetString("item_status_heart"), "complete");  // not before the yes
  hw->Seconds(0.5);
  TapUI(AnswerButton("YesButton"));
  // The overlay goes at once on yes, while the dialog itself stays active until it has slid out.
  EXPECT_FALSE(scene.home.dialogOverlay->activeSelf());
  hw->Seconds(0.35);
  EXPECT_FALSE(dialog()->activeSelf());
  EXPECT_TRUE(controller().IsPaintingShown());
  // The keys are removed, not set to a starting value. The library reads the missing status as
  // "none" further down.
  EXPECT_FALSE(PlayerPrefs::HasKey("item_status_heart"));
  EXPECT_FALSE(PlayerPrefs::HasKey("game_progress_heart"));
  EXPECT_FALSE(board().isGameComplete);
  EXPECT_EQ(board().NotPaintedTiles().size(), 4u);
  EXPECT_TRUE(board().PaintedTiles().empty());

  Back();
  EXPECT_EQ(Item("heart")->itemStatus, "none");
  EXPECT_TRUE(ShowsSprite(Item("heart"), Item("heart")->grayImage));
}

TEST_F(GameSceneTest, TheCloseButtonSlidesTheDialogOutAndHidesIt) {
  Build();
  Finish();
  // Covers the wait of a third of a second and the slide in, so the close button is at rest when
  // tapped.
  hw->Seconds(0.7);
  TapUI(scene.home.closeButton->gameObject());
  EXPECT_FALSE(scene.home.dialogOverlay->activeSelf());
  EXPECT_TRUE(dialog()->activeSelf());
  hw->Seconds(0.35);
  EXPECT_FALSE(dialog()->activeSelf());
  // An inactive dialog still has a position, and this shows that it finished the slide before it
  // was hidden.
  EXPECT_TRUE(Near(dialog()->transform().position(), scene.home.completeOutTr->position()));
  EXPECT_TRUE(controller().IsPaintingShown());
}

TEST_F(GameSceneTest, LeavingBeforeTheDialogIsDueBringsNoDialogToTheHomeScreen) {
  Build();
  Finish();
  // Going back straight after the last tile falls inside the dialog's delay. The second that
  // follows is long enough for a delay left running to have shown it.
  Back();
  hw->Seconds(1);
  EXPECT_TRUE(controller().IsHomeShown());
  EXPECT_FALSE(dialog()->activeSelf());
  EXPECT_FALSE(scene.home.dialogOverlay->activeSelf());
}

TEST_F(GameSceneTest, SharingClosesTheDialogAndSavesTheFrameThroughTheShareSheet) {
  Build();
  DesktopShareSheet sheet(world());
  sheet.picturesFolder = hw->dataDir() + "/Pictures";
  // The world keeps a plain pointer to this local sheet, so it is cleared at the end of the test,
  // before the sheet is destroyed.
  world().services.shareSheet = &sheet;
  Finish();
  hw->Seconds(0.7);
  TapUI(scene.home.shareButton);
  // No capture has been tried yet: it waits for the dialog to slide out, which keeps the dialog
  // out of the picture. The toast after that wait shows that the sheet was called.
  EXPECT_EQ(ToastShown(), "");
  hw->Seconds(0.35);
  EXPECT_FALSE(dialog()->activeSelf());
  // The headless backend draws nothing, so there is no frame to keep.
  EXPECT_EQ(ToastShown(), "Couldn't save the picture");
  world().services.shareSheet = nullptr;
}

TEST_F(GameSceneTest, WithoutAShareSheetSharingOnlyLogs) {
  Build();
  Finish();
  hw->Seconds(0.7);
  // Shares through the controller directly, with no sheet set in the services. The request must
  // end in a log line after the same slide out.
  controller().ShareCompleteGame();
  hw->Seconds(0.35);
  EXPECT_TRUE(Log::Contains("No share sheet"));
}

TEST_F(GameSceneTest, EscapeIsBackOnEveryScreenAndQuitsOnlyFromTheHomeScreen) {
  Build();
  Open("heart");
  PaintTile(0, 0);
  hw->Key(KeyCode::Escape);
  // What the back button does: progress saved, home shown, and held on it quits nothing.
  EXPECT_TRUE(controller().IsHomeShown());
  EXPECT_FALSE(controller().IsPaintingShown());
  EXPECT_EQ(PlayerPrefs::GetString("item_status_heart"), "painting");
  EXPECT_FALSE(world().application.quitRequested);

  // The completion dialog closes first, then the painting screen goes.
  Open("heart");
  PaintAll();
  hw->Seconds(0.7);
  ASSERT_TRUE(dialog()->activeSelf());
  // One press closes one layer. The dialog goes and the painting screen stays until the next
  // press.
  hw->Key(KeyCode::Escape);
  hw->Seconds(0.4);
  EXPECT_FALSE(dialog()->activeSelf());
  EXPECT_TRUE(controller().IsPaintingShown());
  hw->Key(KeyCode::Escape);
  EXPECT_TRUE(controller().IsHomeShown());

  // The create screen goes back to the create list.
  controller().OnTabClick(GameController::kCreateTab);
  hw->Frames(1);
  // Sets by hand the state the create screen has when open, itself active and its list hidden.
  // Escape has to swap the two and quit nothing.
  scene.home.createScreen->SetActive(true);
  scene.home.createListItems->SetActive(false);
  hw->Key(KeyCode::Escape);
  EXPECT_FALSE(scene.home.createScreen->activeSelf());
  EXPECT_TRUE(scene.home.createListItems->activeSelf());
  EXPECT_FALSE(world().application.quitRequested);
  controller().OnTabClick(GameController::kLibraryTab);
  hw->Frames(1);

  // A press that closes a dialog is the dialog's.
  TapUI(scene.home.settingsButton->gameObject());
  hw->Seconds(0.5);
  ASSERT_TRUE(DialogController::instance->IsDialogShowing());
  hw->Key(KeyCode::Escape);
  // Checked before any more time passes: the home screen lies under the dialog, so a press passed
  // on to it would have asked to quit.
  EXPECT_FALSE(world().application.quitRequested);
  hw->Seconds(0.5);
  EXPECT_FALSE(DialogController::instance->IsDialogShowing());
  // With the dialog gone and the home screen on top, the same key does quit.
  hw->Key(KeyCode::Escape);
  EXPECT_TRUE(world().application.quitRequested);
}

TEST_F(GameSceneTest, EscapeClosesAFullScreenAdvertOrTheKeysHelpFirst) {
  config.ads.enabled = true;
  // Ads load in 0.2 seconds, so the full second run after opening the picture leaves one ready to
  // show.
  config.ads.loadLatency = 0.2f;
  Build();
  Open("heart");
  hw->Seconds(1);
  auto* network = world().FindObjectOfType<SimulatedAdNetwork>();
  ASSERT_NE(network, nullptr);
  // Opening the picture may already have brought up an advert. One is started only if none is
  // showing, so the press below has an advert to close either way.
  if (network->showing() == SimulatedAdNetwork::FullScreen::None) {
    ASSERT_TRUE(network->ShowInterstitial(nullptr));
  }
  hw->Key(KeyCode::Escape);
  EXPECT_EQ(network->showing(), SimulatedAdNetwork::FullScreen::None);
  EXPECT_TRUE(controller().IsPaintingShown());
  // So does the keys' help over the board.
  auto* keys = world().FindObjectOfType<KeyboardPlay>();
  ASSERT_TRUE(keys && keys->helpOverlay);
  // Switched on directly, since the test is about closing the help and not about how it is opened.
  keys->helpOverlay->SetActive(true);
  hw->Key(KeyCode::Escape);
  EXPECT_FALSE(keys->helpOverlay->activeSelf());
  EXPECT_TRUE(controller().IsPaintingShown());
  // Nothing lies over the board any more, so this press is the ordinary way back.
  hw->Key(KeyCode::Escape);
  EXPECT_TRUE(controller().IsHomeShown());
}

TEST_F(GameSceneTest, AResizedWindowGivesTheGridsColumnsFromTheNewWidthAndKeepsTheDialogInPlace) {
  Build();
  GridLayoutGroup* grid = scene.home.libraryGrid;
  // Kept for the comparison after the loop, which shows that a wide window really gains columns.
  const float startColumns = static_cast<float>(grid->constraintCount);
  EXPECT_EQ(grid->constraintCount, GameController::ColumnsFor(1080));
  struct Size {
    int width, height;
  };
  // Goes wide, narrow and wide again, so the columns have to shrink as well as grow.
  for (Size size : {Size{2400, 1080}, Size{540, 960}, Size{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    world().screen.width = size.width;
    world().screen.height = size.height;
    hw->Frames(2);
    // The canvas is 1920 units high whatever the window. 2400 x 1080 is 2400 * 1920 / 1080 =
    // 4266.7 units wide, while 540 x 960 is 1080, the width the scene started with.
    const float width = size.width * 1920.0f / size.height;  // canvas units, matched on height
    for (GridLayoutGroup* g : {scene.home.libraryGrid, scene.home.myWorkGrid, scene.home.createGrid}) {
      EXPECT_EQ(g->constraintCount, GameController::ColumnsFor(width));
      EXPECT_NEAR(g->cellSize.x, GameController::CellSizeFor(width, grid->spacing.x), 0.01f);
    }
    // Every cell inside the screen's width.
    for (LibraryItem* item : Library()) {
      const Rect r = item->transform().WorldRect();
      // Cells are checked in screen pixels, with half a pixel allowed on both sides for rounding.
      EXPECT_GE(r.x, -0.5f);
      EXPECT_LE(r.xMax(), size.width + 0.5f);
    }
  }
  // The last size tried was 1920 x 1080, or 3413.3 canvas units against 1080 at the start.
  EXPECT_GT(static_cast<float>(grid->constraintCount), startColumns);

  // A dialog stays centred on the screen.
  TapUI(scene.home.settingsButton->gameObject());
  hw->Seconds(0.5);
  ASSERT_TRUE(DialogController::instance->IsDialogShowing());
  // The window changes while the dialog is open, so its place has to be worked out again and not
  // kept from when it was shown.
  world().screen.width = 2400;
  world().screen.height = 1080;
  hw->Frames(2);
  GameObject* panel = DialogController::instance->current->gameObject()->Find("Panel");
  ASSERT_NE(panel, nullptr);
  const Vec2 middle = panel->transform().WorldRect().center();
  // Half of 2400 and half of 1080, to within a pixel.
  EXPECT_NEAR(middle.x, 1200, 1);
  EXPECT_NEAR(middle.y, 540, 1);
  hw->Key(KeyCode::Escape);
  hw->Seconds(0.5);

  // The completion dialog stays at its resting place, which moved with the screen.
  Finish();
  hw->Seconds(0.7);
  world().screen.width = 1080;
  world().screen.height = 1920;
  hw->Frames(2);
  // Both positions are read after the change. The resting place has moved with the screen, so a
  // dialog left at its old spot would fail.
  EXPECT_TRUE(Near(dialog()->transform().position(), scene.home.completeInTr->position()));
}

TEST_F(GameSceneTest, AdsSettingsStoresTheConsentAndLoadsTheSceneAgain) {
  Build();
  EXPECT_EQ(world().activeScene(), 0);
  // Kept to show below that the very same object lives through the scene reload.
  GameMaster* app = GameMaster::instance;
  TapUI(scene.home.settingsButton->gameObject());
  hw->Seconds(0.5);
  GameObject* adsSettings = world().Find("AdsSettingsButton");
  ASSERT_NE(adsSettings, nullptr);
  TapUI(adsSettings);
  // The default of 0 would come back if nothing had been stored, so -1 proves that the tap wrote a
  // value.
  EXPECT_EQ(PlayerPrefs::GetInt("npa", 0), -1);
  // The settings dialog went with the old scene.
  EXPECT_EQ(world().Find("SettingsDialog"), nullptr);
  // The old scene is gone right after the tap. Two frames let the new one come up before its
  // objects are used.
  hw->Frames(2);
  ASSERT_NE(GameController::instance, nullptr);
  EXPECT_EQ(GameMaster::instance, app);
  // The surviving app object must not be joined by a second one, and the old scene's controller
  // must not linger beside the new one.
  EXPECT_EQ(world().FindObjectsOfType<GameMaster>().size(), 1u);
  EXPECT_EQ(world().FindObjectsOfType<GameController>().size(), 1u);
  // The new home screen is whole: its library and its own dialogs.
  EXPECT_EQ(controller().allItems, (StrList{"heart", "sun", "leaf"}));
  EXPECT_FALSE(DialogController::instance->IsDialogShowing());
}

TEST_F(GameSceneTest, TheSettingsDialogExportsTheWorksAndImportsThemBackButNotAnyFile) {
  Build();
  DesktopShareSheet sheet(world());
  sheet.picturesFolder = hw->dataDir() + "/Pictures";
  DesktopFilePickerOptions quiet;
  quiet.useSystemChooser = false;
  DesktopFilePicker picker(quiet);
  world().services.shareSheet = &sheet;
  world().services.filePicker = &picker;
  PlayerPrefs::SetString("item_status_heart", "complete");
  PlayerPrefs::SetString(GameState::kMyWorkKey, "heart");
  auto tapInSettings = [&](const char* button) {
    TapUI(scene.home.settingsButton->gameObject());
    hw->Seconds(0.5);
    TapUI(world().Find(button));
    picker.Poll();
    hw->Frames(1);
    // Made or read beside the game, and said by a toast some frames later. Waited for by
    // the toast itself: the runner stays busy after it, tidying on a worker that a loaded
    // machine may slow past the toast's own seconds.
    for (long i = 0; i < 10'000'000 && ToastShown().empty(); ++i) {
      hw->Frames(1);
      std::this_thread::yield();
    }
  };

  tapInSettings("ExportWorksButton");
  const std::string saved = sheet.picturesFolder + "/" + WorksBackup::FileName();
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(ToastShown(), "Saved to " + saved);
  hw->Seconds(3);

  PlayerPrefs::DeleteKey("item_status_heart");
  PlayerPrefs::DeleteKey(GameState::kMyWorkKey);
  Item("heart")->MyUpdate();
  ASSERT_EQ(Item("heart")->itemStatus, LibraryItem::kStatusNone);
  const std::string notABackup = hw->dataDir() + "/notes.db";
  std::ofstream(notABackup) << "not a database";
  picker.SetNextAnswer(notABackup);
  TapUI(world().Find("CloseButton"));
  hw->Seconds(0.5);
  tapInSettings("ImportWorksButton");
  EXPECT_EQ(ToastShown(), WorksBackup::kNotABackupMessage);
  EXPECT_FALSE(PlayerPrefs::HasKey("item_status_heart"));
  hw->Seconds(3);

  picker.SetNextAnswer(saved);
  TapUI(world().Find("CloseButton"));
  hw->Seconds(0.5);
  tapInSettings("ImportWorksButton");
  EXPECT_EQ(ToastShown(), "Your works were imported");
  EXPECT_EQ(PlayerPrefs::GetString(GameState::kMyWorkKey), "heart");
  EXPECT_EQ(Item("heart")->itemStatus, "complete");
  world().services.shareSheet = nullptr;
  world().services.filePicker = nullptr;
}

// A kill mid-import leaves its staging folder: gone at the next start, and with it only
// what was in it. A file of that name, a link of that name to a folder elsewhere and
// folders of other names stay, as does what a link inside the staging folder named.
TEST_F(GameSceneTest, AStagingFolderAKillLeftIsGoneAtStartAndNothingElse) {
  namespace fs = std::filesystem;
  MakeWorld();
  const fs::path data = hw->dataDir();
  const fs::path outside = MakeTempDir("tesserae-outside");
  fs::create_directories(data);
  std::ofstream(outside / "keep.txt") << "mine";
  fs::create_directory(data / ".import-Ab3xY9");
  std::ofstream(data / ".import-Ab3xY9" / "fish.png") << "half";
  fs::create_symlink(outside / "keep.txt", data / ".import-Ab3xY9" / "link");
  fs::create_directory_symlink(outside, data / ".import-L1nk00");
  std::ofstream(data / ".import-f1le00") << "a file";
  for (const char* other : {".import-toolong7", ".import-ab_cd1", ".imported", "import-Ab3xY9"})
    fs::create_directory(data / other);

  Build();
  EXPECT_FALSE(fs::exists(fs::symlink_status(data / ".import-Ab3xY9")));
  EXPECT_TRUE(fs::is_symlink(data / ".import-L1nk00"));
  EXPECT_TRUE(fs::is_regular_file(data / ".import-f1le00"));
  for (const char* other : {".import-toolong7", ".import-ab_cd1", ".imported", "import-Ab3xY9"})
    EXPECT_TRUE(fs::is_directory(data / other)) << other;
  std::ifstream kept(outside / "keep.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
  std::error_code ec;
  fs::remove_all(outside, ec);
}

TEST_F(GameSceneTest, TheDumpTellsTheScreenTheTabAndTheGrids) {
  // The world is made ahead of the scene so that the stored list can be filled in first and Build
  // finds it there.
  MakeWorld();
  PlayerPrefs::SetString("mywork_items", "leaf");
  Build();
  nlohmann::json d = Dump::Build(world());
  EXPECT_EQ(d["screen"], "home");
  EXPECT_EQ(d["tab"], 0);
  EXPECT_EQ(d["createScreen"], false);
  ASSERT_EQ(d["library"].size(), 3u);
  // The whole entry is compared, so a key added to or dropped from the dump fails here. The order
  // follows the library, which puts "sun" second.
  EXPECT_EQ(d["library"][1],
            (nlohmann::json{{"itemName", "sun"}, {"itemStatus", "none"}, {"locked", true}, {"loaded", true}}));
  EXPECT_TRUE(d["toast"].contains("message"));
  EXPECT_TRUE(d["toast"].contains("queue"));

  controller().OnTabClick(1);
  // The tab change is given a frame to take effect before the dump is read.
  hw->Frames(1);
  d = Dump::Build(world());
  EXPECT_EQ(d["tab"], 1);
  ASSERT_EQ(d["myWorks"].size(), 1u);  // the placeholder is no item
  EXPECT_EQ(d["myWorks"][0]["itemName"], "leaf");
  controller().OnTabClick(2);
  hw->Frames(1);
  // With no created pictures the list is present and empty.
  EXPECT_EQ(Dump::Build(world())["create"].size(), 0u);

  controller().OnTabClick(0);
  // The library tab has to be back in front, since Open picks the picture from there.
  Open("heart");
  EXPECT_EQ(Dump::Build(world())["screen"], "painting");
}

// A wheel notch over the library moves it by a row of cards, down and back up.
TEST_F(GameSceneTest, AWheelNotchScrollsTheLibraryByARowOfCards) {
  std::vector<BuiltIn> many;
  for (int i = 0; i < 24; ++i) many.push_back({"p" + std::to_string(i), {"ab", "ba"}, false});
  Build(many);
  hw->Frames(2);
  Transform& content = scene.home.libraryGrid->transform();
  const float row = controller().cellSize + scene.home.libraryGrid->spacing.y;
  const float top = content.anchoredPosition.y;
  hw->Move(540, 900);
  hw->Scroll(-1);  // towards the user: what is below comes up
  hw->Frames(2);
  EXPECT_NEAR(content.anchoredPosition.y - top, row, 1);
  hw->Scroll(1);
  hw->Frames(2);
  EXPECT_NEAR(content.anchoredPosition.y, top, 1);
}

// The first picture whose numbers are too small to show at the whole view says how to
// zoom, once: the next one opened says nothing.
TEST_F(GameSceneTest, TheFirstPictureOpenedWithItsNumbersHiddenSaysHowToZoomOnce) {
  const std::vector<std::string> big(128, std::string(128, 'a'));
  Build({{"big", big, false}, {"other", big, false}});
  Open("big");
  ASSERT_FALSE(board().NumbersShown());
  hw->Seconds(1);
  EXPECT_EQ(Toast::instance->shownMessage(), ZoomHint::kMouseMessage);
  EXPECT_EQ(PlayerPrefs::GetInt(ZoomHint::prefKey), 1);
  hw->Seconds(4);
  Back();
  Open("other");
  hw->Seconds(1);
  EXPECT_NE(Toast::instance->shownMessage(), ZoomHint::kMouseMessage);
}

}  // namespace
}  // namespace tesserae::testing
