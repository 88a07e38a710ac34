// The painting screen's player features on the real screen: counts on the palette
// buttons and the progress percentage, find-next, keyboard play and the time-lapse
// playback.
#include <gtest/gtest.h>

#include <thread>
#include "app/desktop_share_sheet.h"
#include "board/board_view.h"
#include "board/find_next.h"
#include "board/keyboard_play.h"
#include "board/page_dots.h"
#include "board/progress_view.h"
#include "board/time_lapse_player.h"
#include "engine/wall_clock.h"

#include "engine/file_io.h"
#include "engine/image_codec.h"
#include "engine/player_prefs.h"
#include "engine/renderers.h"
#include "engine/ui/text.h"
#include "services/export_progress.h"
#include "tests/board/board_fixture.h"
#include "tests/support/pdf_reader.h"

namespace tesserae::testing {
namespace {

using PlayerFeaturesTest = BoardTest;

// 4 x 4: number 1 (a) 12 tiles, number 2 (b) 3 tiles, number 3 (c) 1 tile.
std::shared_ptr<Texture> FeaturesPicture() {
  return MakePicture({
      "aaac",
      "aaab",
      "aaab",
      "aaab",
  });
}

int Remaining(PaintingScreen& s, int number) {
  return s.bottomButtons->numButtons[static_cast<size_t>(number) - 1]->shownRemaining();
}

TEST_F(PlayerFeaturesTest, CountsAndProgressFollowPaintsErrorsAndARestore) {
  Open("counts", FeaturesPicture());
  hw->Frames(1);
  EXPECT_EQ(screen.extras.progressText->text, "0%");
  EXPECT_EQ(Remaining(screen, 1), 12);
  EXPECT_EQ(Remaining(screen, 2), 3);
  EXPECT_EQ(Remaining(screen, 3), 1);
  TapTile(0, 1);
  TapTile(1, 1);
  TapTile(3, 3);  // number 3's tile with number 1 selected: an error, no count changes
  ASSERT_TRUE(tile(3, 3).isErrored());
  hw->Frames(1);
  EXPECT_EQ(Remaining(screen, 1), 10);
  EXPECT_EQ(Remaining(screen, 2), 3);
  EXPECT_EQ(screen.extras.progressText->text, "12%");  // 2 of 16, rounded down
  SelectNumber(3);
  TapTile(3, 3);
  hw->Frames(1);
  auto* three = screen.bottomButtons->numButtons[2];
  EXPECT_TRUE(three->isComplete);
  EXPECT_FALSE(three->countText->gameObject()->activeSelf());  // the check mark instead
  EXPECT_EQ(screen.extras.progressText->text, "18%");
  Leave();

  Open("counts", FeaturesPicture());
  hw->Frames(1);
  EXPECT_EQ(screen.extras.progressText->text, "18%");
  EXPECT_EQ(Remaining(screen, 1), 10);
  EXPECT_EQ(Remaining(screen, 2), 3);
  EXPECT_EQ(ProgressView::Percent(15, 16), 93);
  EXPECT_EQ(ProgressView::Percent(16, 16), 100);
  EXPECT_EQ(ProgressView::Percent(0, 0), 0);
}

TEST_F(PlayerFeaturesTest, LookalikeSwatchesOfAPageAreMarked) {
  Legend legend = DefaultLegend();
  legend['r'] = {222, 42, 41, 255};  // a red a player cannot tell from a's
  Open("alike", MakePicture({"abr", "cab", "rcd"}, legend));
  hw->Frames(1);
  std::vector<bool> marked;
  for (NumberButton* b : screen.bottomButtons->numButtons) marked.push_back(b->lookalike());
  // Numbers in order of first appearance: r (1), c (2), a (3), b (4), d (5).
  EXPECT_EQ(marked, (std::vector<bool>{true, false, true, false, false}));
}

TEST_F(PlayerFeaturesTest, PageDotsFollowThePaletteAndTheArrowsTurnIt) {
  Open("pages", MakeManyColours(30, 8));
  hw->Frames(2);
  PageDots& dots = *screen.extras.pageDots;
  const BottomInfo info = board().GetBottomInfo();
  ASSERT_GT(info.numGrids, 1);
  EXPECT_EQ(dots.pages(), info.numGrids);
  EXPECT_EQ(dots.current(), 0);
  ASSERT_TRUE(dots.next->activeInHierarchy());  // a desktop: arrows too
  Vec2 p = UIScreenPoint(dots.next);
  hw->Tap(p.x, p.y);
  hw->Seconds(1);
  EXPECT_EQ(dots.current(), 1);
  p = UIScreenPoint(dots.previous);
  hw->Tap(p.x, p.y);
  hw->Seconds(1);
  EXPECT_EQ(dots.current(), 0);
  // One page: no dots.
  Leave();
  Open("one", MakePicture({"ab", "ba"}));
  hw->Frames(2);
  EXPECT_FALSE(dots.row->activeSelf());
}

TEST_F(PlayerFeaturesTest, ThePrintButtonSharesTheSheetOfAnUnfinishedPicture) {
  Open("sheet", FeaturesPicture());
  DesktopShareSheet share(world());
  share.picturesFolder = hw->dataDir() + "/pictures";
  world().services.shareSheet = &share;
  GameObject* button = nullptr;
  for (Transform* c : screen.topTr->children())
    if (c->gameObject->name == "SheetButton") button = c->gameObject;
  ASSERT_NE(button, nullptr);
  Vec2 p = UIScreenPoint(button);
  hw->Tap(p.x, p.y);
  // Made beside the game, saved once made.
  for (long i = 0; i < 10'000'000 && ExportProgress::instance && ExportProgress::instance->runner().busy(); ++i) {
    hw->Frames(1);
    std::this_thread::yield();
  }
  world().services.shareSheet = nullptr;
  ASSERT_FALSE(share.lastSavedPath().empty());
  EXPECT_NE(share.lastSavedPath().find("/pictures/sheet-sheet-"), std::string::npos) << share.lastSavedPath();
  std::string error;
  auto bytes = FileIo::ReadAll(share.lastSavedPath(), 1 << 24, error);
  ASSERT_TRUE(bytes) << error;
  PdfFile pdf = ReadPdf(*bytes);
  EXPECT_EQ(pdf.error, "");
  EXPECT_EQ(pdf.declaredPages, 1);
}

// 64 x 64 in number 1 with a few number 2 tiles dotted about, so the camera has
// somewhere to go.
std::shared_ptr<Texture> Spread() {
  auto t = MakeFilled(64, DefaultLegend().at('a'));
  for (auto [x, y] : {std::pair{5, 5}, {60, 60}, {40, 10}, {33, 31}}) t->SetPixel32(x, y, DefaultLegend().at('b'));
  t->SetPixel32(63, 0, DefaultLegend().at('c'));
  return t;
}

TEST_F(PlayerFeaturesTest, FindNextGoesToTheNearestTileZoomedInAndClamped) {
  Open("find", Spread());
  Board& b = board();
  SelectNumber(2);
  FindNext& f = *screen.extras.findNext;
  // From the centre (32, 32 in tiles) the nearest is (33, 31).
  int t = f.Go();
  ASSERT_GE(t, 0);
  EXPECT_EQ(b.tiles()[static_cast<size_t>(t)].x(), 33);
  EXPECT_EQ(b.tiles()[static_cast<size_t>(t)].y(), 31);
  hw->Seconds(FindNext::kEaseSeconds + 0.1);
  EXPECT_TRUE(b.NumbersShown());
  Vec2 c = BoardView::TileCentre(b, t);
  Vec3 cam = screen.boardCam->transform().position();
  EXPECT_NEAR(cam.x, c.x, 0.01f);
  EXPECT_NEAR(cam.y, c.y, Tile::size * 3);  // the free area sits a little off the camera centre
  // Painting it and going again from there: the next nearest, (40, 10).
  TapTile(33, 31);
  ASSERT_TRUE(tile(33, 31).isPainted());
  t = f.Go();
  EXPECT_EQ(b.tiles()[static_cast<size_t>(t)].x(), 40);
  hw->Seconds(FindNext::kEaseSeconds + 0.1);
  // A corner tile: the camera stops at the board's edge rather than centring on it.
  TapTile(40, 10);
  screen.extras.keyboard->Apply({KeyAction::WholePicture, 0});
  hw->Frames(1);
  for (auto [x, y] : {std::pair{5, 5}, {60, 60}}) {
    t = f.Go();
    hw->Seconds(FindNext::kEaseSeconds + 0.1);
    ASSERT_GE(t, 0);
    EXPECT_EQ(b.tiles()[static_cast<size_t>(t)].x(), x);
    cam = screen.boardCam->transform().position();
    c = BoardView::TileCentre(b, t);
    EXPECT_GT(std::abs(cam.x - c.x), Tile::size) << "clamped short of the corner tile " << x;
    EXPECT_LE(cam.x + screen.boardCam->orthographicSize * screen.boardCam->aspect(), b.maxX + 1e-4f);
    EXPECT_GE(cam.x - screen.boardCam->orthographicSize * screen.boardCam->aspect(), b.minX - 1e-4f);
    TapTile(x, y);
    ASSERT_TRUE(tile(x, y).isPainted());
  }
  // Number 2 is finished (the board has moved the selection on to 1): with a finished
  // number still selected, find-next takes the next unfinished one, 3.
  EXPECT_EQ(GameState::selectedNumber, 1);
  GameState::selectedNumber = 2;
  t = f.Go();
  EXPECT_EQ(GameState::selectedNumber, 3);
  EXPECT_EQ(b.tiles()[static_cast<size_t>(t)].x(), 63);
}

TEST_F(PlayerFeaturesTest, EachKeyboardActionActsOnTheBoard) {
  Open("keys", Spread());
  Board& b = board();
  hw->Key(KeyCode::Alpha2);
  EXPECT_EQ(GameState::selectedNumber, 2);
  hw->Key(KeyCode::Tab);
  EXPECT_EQ(GameState::selectedNumber, 3);
  hw->Key(KeyCode::Tab);
  EXPECT_EQ(GameState::selectedNumber, 1);  // round again
  world().input.QueueKey(KeyCode::Shift, true);
  hw->Frames(1);
  hw->Key(KeyCode::Tab);
  world().input.QueueKey(KeyCode::Shift, false);
  hw->Frames(1);
  EXPECT_EQ(GameState::selectedNumber, 3);
  hw->Key(KeyCode::Alpha9);  // no ninth number: nothing
  EXPECT_EQ(GameState::selectedNumber, 3);

  const float whole = screen.boardCam->orthographicSize;
  for (int i = 0; i < 8; ++i) hw->Key(KeyCode::Plus);
  hw->Frames(1);
  const float closer = screen.boardCam->orthographicSize;
  EXPECT_LT(closer, whole);
  Vec3 p = screen.boardCam->transform().position();
  for (auto [key, dx, dy] : {std::tuple{KeyCode::RightArrow, 1, 0},
                             {KeyCode::UpArrow, 0, 1},
                             {KeyCode::LeftArrow, -1, 0},
                             {KeyCode::DownArrow, 0, -1}}) {
    hw->Key(key);
    Vec3 q = screen.boardCam->transform().position();
    EXPECT_NEAR(q.x - p.x, dx * closer * KeyboardPlay::kPanFraction, 1e-4f) << static_cast<int>(key);
    EXPECT_NEAR(q.y - p.y, dy * closer * KeyboardPlay::kPanFraction, 1e-4f) << static_cast<int>(key);
    p = q;
  }
  hw->Key(KeyCode::Minus);
  hw->Frames(1);
  EXPECT_GT(screen.boardCam->orthographicSize, closer);
  hw->Key(KeyCode::Plus);
  hw->Key(KeyCode::Home);
  hw->Frames(1);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.maxOrthographicSize);
  hw->Key(KeyCode::F);
  EXPECT_EQ(screen.extras.findNext->lastTile(), b.TileAt(63, 0).index());
  hw->Key(KeyCode::Space);
  EXPECT_TRUE(b.TileAt(63, 0).isPainted());
  hw->Key(KeyCode::Question);
  EXPECT_TRUE(screen.extras.helpOverlay->activeSelf());
  hw->Key(KeyCode::Question);
  EXPECT_FALSE(screen.extras.helpOverlay->activeSelf());
}

TEST_F(PlayerFeaturesTest, DoubleClickZoomsTowardThePointAndBackToTheWholePicture) {
  Open("double", Spread());
  Board& b = board();
  const float whole = screen.boardCam->orthographicSize;
  Vec2 p = TileScreenPoint(20, 40);
  hw->Tap(p.x, p.y);
  hw->Frames(30);  // too slow for a double click
  hw->Tap(p.x, p.y);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, whole);
  hw->Tap(p.x, p.y);
  hw->Frames(1);
  EXPECT_LT(screen.boardCam->orthographicSize, whole * 0.6f);
  EXPECT_TRUE(b.NumbersShown());
  // The tapped tile stays under the pointer.
  Vec2 q = TileScreenPoint(20, 40);
  EXPECT_NEAR(q.x, p.x, 2);
  EXPECT_NEAR(q.y, p.y, 2);
  hw->Frames(30);
  hw->Tap(p.x, p.y);
  hw->Tap(p.x, p.y);
  hw->Frames(1);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.maxOrthographicSize);
}

// Slow frames stretch the game's clock (a frame's step is capped): two clicks a second
// apart by the wall are no double click, however few frames lie between them.
TEST_F(PlayerFeaturesTest, ADoubleClickIsQuickByTheWallToo) {
  Open("slow", Spread());
  double wall = 1000;
  WallClock::SetOverride([&wall] { return wall; });
  const float whole = screen.boardCam->orthographicSize;
  Vec2 p = TileScreenPoint(20, 40);
  hw->Tap(p.x, p.y);  // the open's changes end here: the next tap may pair
  hw->Frames(30);
  wall += 1;
  hw->Tap(p.x, p.y);
  wall += 1;
  hw->Frames(1);
  hw->Tap(p.x, p.y);
  hw->Frames(1);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, whole);
  wall += 0.1;
  hw->Tap(p.x, p.y);
  hw->Frames(1);
  EXPECT_LT(screen.boardCam->orthographicSize, whole * 0.6f);
  WallClock::SetOverride(nullptr);
}

TEST_F(PlayerFeaturesTest, QuickTapsThatPaintNeighbouringTilesNeverZoom) {
  Open("quick", Spread());
  Board& b = board();
  const float whole = screen.boardCam->orthographicSize;
  // Tiles a few pixels apart at the whole-picture zoom, tapped within a double tap's time.
  for (int x = 10; x < 14; ++x) TapTile(x, 20);
  hw->Frames(1);
  for (int x = 10; x < 14; ++x) EXPECT_TRUE(b.TileAt(x, 20).isPainted()) << x;
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, whole);
  // A wrong tile marked by the first tap is no half of a double tap either.
  SelectNumber(2);
  TapTile(15, 20);
  TapTile(15, 20);
  hw->Frames(1);
  EXPECT_TRUE(b.TileAt(15, 20).isErrored());
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, whole);
}

TEST_F(PlayerFeaturesTest, WatchPlaysThePaintsBackInOrderInAboutFiveSeconds) {
  auto pic = MakePicture({
      "ab",
      "bb",
  });
  Open("watch", pic);
  // Number 1 is b's three tiles; once they are done the board selects number 2 (a).
  std::vector<std::pair<int, int>> order{{1, 0}, {0, 0}, {1, 1}};
  for (auto [x, y] : order) TapTile(x, y);
  ASSERT_EQ(GameState::selectedNumber, 2);
  TapTile(0, 1);
  order.push_back({0, 1});
  ASSERT_TRUE(board().isGameComplete);
  TimeLapsePlayer& player = *screen.extras.timeLapsePlayer;
  bool finished = false;
  double finishedAt = 0;
  const double start = world().time.time;
  player.onFinished = [&] {
    finished = true;
    finishedAt = world().time.time - start;
  };
  ASSERT_TRUE(player.Play(*pic, nullptr, board().timeLapse.paints(), Tile::size * 100));
  auto* art = screen.completeArt->GetComponent<SpriteRenderer>();
  ASSERT_TRUE(screen.completeArt->activeSelf());
  const Texture& shown = *art->sprite->texture;
  auto painted = [&](std::pair<int, int> p) {
    return shown.GetPixel32(p.first, p.second) == pic->GetPixel32(p.first, p.second);
  };
  size_t last = 0;
  for (int step = 0; step < 40 && !finished; ++step) {
    hw->Seconds(0.125);
    if (finished) break;
    // Paint k shows only after every earlier one.
    size_t n = 0;
    while (n < order.size() && painted(order[n])) ++n;
    for (size_t k = n; k < order.size(); ++k) EXPECT_FALSE(painted(order[k])) << "paint " << k << " before " << n;
    EXPECT_GE(n, last);
    last = n;
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(finishedAt, TimeLapsePlayer::kSeconds - 0.2);
  EXPECT_LE(finishedAt, TimeLapsePlayer::kSeconds + 0.2);
  EXPECT_EQ(TimeLapsePlayer::ShownAt(2.5, 100, 5), 50u);
  EXPECT_EQ(TimeLapsePlayer::ShownAt(5, 100, 5), 100u);
  EXPECT_EQ(TimeLapsePlayer::ShownAt(0, 100, 5), 0u);
  // Put back: the finished board shows again.
  EXPECT_FALSE(screen.completeArt->activeSelf());
  EXPECT_EQ(art->sortingOrder, 0);
}

}  // namespace
}  // namespace tesserae::testing
