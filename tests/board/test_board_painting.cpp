// Painting: taps, errors and vibration, holds, drags, the palette bar in the way,
// finishing a number and finishing the picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/main_camera.h"
#include "engine/player_prefs.h"
#include "engine/tween.h"
#include "tests/board/board_fixture.h"
#include "tests/support/test_names.h"

namespace tesserae::testing {
namespace {

using PaintingTest = BoardTest;

// 32 x 32 of a (number 1), a 2 x 2 block of b (number 2) at (16..17, 14..15) and
// one c (number 3) at (18, 14).
std::shared_ptr<Texture> PaintPicture() {
  // Numbers follow the scan, column by column from the bottom-left: a is met first at (0, 0), b at
  // (16, 14) and c at (18, 14). Moving a block to another column can renumber the colours and
  // break the literal numbers the tests below use.
  auto t = MakeFilled(32, DefaultLegend().at('a'));
  for (int x : {16, 17})
    for (int y : {14, 15}) t->SetPixel32(x, y, DefaultLegend().at('b'));
  t->SetPixel32(18, 14, DefaultLegend().at('c'));
  return t;
}

// A linear search by Tile equality, so a handle fetched before a paint can still be looked up in a
// list built after it.
bool Contains(const std::vector<Tile>& list, Tile t) { return std::find(list.begin(), list.end(), t) != list.end(); }

TEST_F(PaintingTest, ATapOnATileOfTheSelectedNumberPaintsIt) {
  Open("tap", PaintPicture());
  Board& b = board();
  Tile t = tile(5, 5);
  // numTiles holds the unpainted tiles left of each number. Here that is 32 * 32 - 4 - 1 = 1019
  // for number 1, and one paint must take it to 1018.
  int before = b.numTiles.at(1);
  TapTile(5, 5);
  EXPECT_TRUE(t.isPainted());
  EXPECT_FALSE(t.numberTextActive());
  EXPECT_TRUE(b.hasTilePainted);
  EXPECT_EQ(b.TileStatus()[t.index()], 1);
  EXPECT_EQ(b.numTiles.at(1), before - 1);
  EXPECT_TRUE(Contains(b.PaintedTiles(), t));
  EXPECT_FALSE(Contains(b.NotPaintedTiles(), t));
  EXPECT_FALSE(Contains(b.HighlightedTiles(), t));
  // A painted tile takes no more pointer events.
  Vec2 p = TileScreenPoint(5, 5);
  // Pointer positions count y down from the top of the screen, while the camera counts it up from
  // the bottom, so y is flipped before the conversion. Without the flip the hit test would look at
  // a mirrored spot.
  Vec3 w = screen.boardCam->ScreenToWorldPoint({p.x, world().screen.height - p.y, 0});
  EXPECT_EQ(b.HitTest(w.xy()), -1);
  EXPECT_TRUE(b.ErrorTiles().empty());
}

TEST_F(PaintingTest, AWrongTapErrorsInTheSelectedColourAndVibratesAtMostOncePerFifthOfASecond) {
  HeadlessOptions o;
  o.mobile = true;
  Start(o);
  Open("wrong", PaintPicture());
  Board& b = board();
  auto& vibrations = hw->platform().haptics().vibrations;
  ASSERT_TRUE(b.vibrationEnabled);
  // Number 1 is selected after opening, so the error colour expected below is a's, not that of the
  // tile being tapped.
  Color selected = GameState::selectedColor;
  ASSERT_EQ(selected, b.colors[0]);

  TapTile(16, 14);
  Tile t = tile(16, 14);
  EXPECT_TRUE(t.isErrored());
  EXPECT_FALSE(t.isPainted());
  EXPECT_EQ(t.errorNumber(), 1);
  // The error keeps the selected red, green and blue but has two alphas: 0.0005 on the tile and in
  // the layer's tile colour, 0.45 in the layer's texture pixel.
  EXPECT_EQ(t.errorColor(), (Color{selected.r, selected.g, selected.b, 0.0005f}));
  EXPECT_EQ(b.ErrorTiles(), (std::vector<Tile>{t}));
  EXPECT_EQ(b.errorLayer->TileColor(t.index()), t.errorColor());
  EXPECT_EQ(b.errorLayer->texture.Get(16, 14), Color32::From({selected.r, selected.g, selected.b, 0.45f}));
  EXPECT_EQ(vibrations.size(), 1u);

  TapTile(16, 15);  // 1/30 s later: an error, no vibration
  EXPECT_TRUE(tile(16, 15).isErrored());
  EXPECT_EQ(vibrations.size(), 1u);

  // A quarter of a second is longer than the fifth of a second between vibrations, so the next
  // wrong tap may vibrate again.
  hw->Seconds(0.25);
  TapTile(17, 14);
  EXPECT_EQ(vibrations.size(), 2u);
  EXPECT_EQ(b.ErrorTiles().size(), 3u);

  // The same wrong number again on an errored tile: no new error, no vibration.
  hw->Seconds(0.25);
  // The texture's version serves as a change counter: an equal value after the tap shows that the
  // error layer was not written again. Comparing pixels would miss a rewrite with the same colour.
  uint64_t geometry = b.errorLayer->texture.level(0)->version();
  TapTile(16, 14);
  EXPECT_EQ(vibrations.size(), 2u);
  EXPECT_EQ(b.errorLayer->texture.level(0)->version(), geometry);

  // With another number the tile shows a new error, and a right one paints it.
  SelectNumber(3);
  TapTile(16, 14);
  EXPECT_EQ(t.errorNumber(), 3);
  // The tile was already in the error list, so changing its number replaces the error and the
  // count stays at the three tiles tapped so far.
  EXPECT_EQ(b.ErrorTiles().size(), 3u);
  SelectNumber(2);
  TapTile(16, 14);
  EXPECT_TRUE(t.isPainted());
  EXPECT_FALSE(t.isErrored());
  EXPECT_FALSE(Contains(b.ErrorTiles(), t));
}

// One row of the settings table: the device, the stored preference and whether a wrong tap should
// vibrate. An unset preference counts as on, but only on a phone.
struct VibrationCase {
  bool mobile;
  int preference;  // -1: not set
  bool vibrates;
};

class VibrationTest : public BoardTest, public ::testing::WithParamInterface<VibrationCase> {};

TEST_P(VibrationTest, VibratesOnlyOnAPhoneWithVibrationOn) {
  HeadlessOptions o;
  o.mobile = GetParam().mobile;
  Start(o);
  // The preference has to be stored before Open, because the board's vibrationEnabled flag is
  // checked straight after loading. A negative value writes nothing, which leaves the key absent
  // rather than set to 0.
  if (GetParam().preference >= 0) PlayerPrefs::SetInt("vibration_enabled", GetParam().preference);
  Open("vibrate", PaintPicture());
  EXPECT_EQ(board().vibrationEnabled, GetParam().vibrates);
  TapTile(16, 14);
  // The tap must really produce an error, or the cases that expect no vibration would pass without
  // testing anything.
  ASSERT_TRUE(tile(16, 14).isErrored());
  EXPECT_EQ(hw->platform().haptics().vibrations.size(), GetParam().vibrates ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Settings, VibrationTest,
                         ::testing::Values(VibrationCase{true, -1, true}, VibrationCase{true, 1, true},
                                           VibrationCase{true, 0, false}, VibrationCase{false, -1, false}),
                         [](const auto& info) {
                           const VibrationCase& c = info.param;
                           // Below 0 reads as unset, any other non-zero value as on, and 0 as off,
                           // giving names such as PhoneVibrationOff. GoogleTest needs these names
                           // to be unique and free of spaces and punctuation.
                           return std::string(c.mobile ? "Phone" : "Desktop") + (c.preference < 0 ? "VibrationUnset"
                                                                                 : c.preference   ? "VibrationOn"
                                                                                                  : "VibrationOff");
                         });

TEST_F(PaintingTest, AHoldOverAThirdOfASecondPaintsContinuouslyAndLocksTheCamera) {
  Open("hold", PaintPicture());
  Board& b = board();
  // At zoom 1 the camera has room to pan, as the drag test below relies on, so a camera that stays
  // put here shows that the lock held.
  SetZoom(1);
  // Each tile must lie where no interface covers it, since a press over the palette bar does not
  // reach the board.
  for (auto [x, y] : {std::pair{14, 15}, {15, 15}, {16, 15}, {15, 13}}) ASSERT_TRUE(InFreeArea(x, y));
  Vec3 camera = screen.boardCam->transform().position();

  DownOnTile(14, 15);
  hw->Seconds(0.25);
  EXPECT_FALSE(tile(14, 15).isPainted());  // not yet a hold
  EXPECT_FALSE(GameState::continuousPaint);
  // The press has now lasted 0.25 + 0.1 = 0.35 s, just over the third of a second that turns it
  // into a hold. The pressed tile is painted at that moment, without waiting for the release.
  hw->Seconds(0.1);
  EXPECT_TRUE(GameState::continuousPaint);
  EXPECT_TRUE(screen.mainCam->isDragLocked);
  EXPECT_TRUE(tile(14, 15).isPainted());

  MoveToTile(15, 15);
  EXPECT_TRUE(tile(15, 15).isPainted());
  MoveToTile(16, 15);  // number 2: an error
  EXPECT_TRUE(tile(16, 15).isErrored());
  MoveToTile(15, 13);
  EXPECT_TRUE(tile(15, 13).isPainted());
  // The moves went far past the drag threshold, yet the camera stayed.
  EXPECT_EQ(screen.boardCam->transform().position(), camera);
  EXPECT_FALSE(screen.mainCam->dragging);

  hw->Up();
  EXPECT_FALSE(GameState::continuousPaint);
  EXPECT_FALSE(screen.mainCam->isDragLocked);
  // Hovering after the release paints nothing.
  MoveToTile(14, 14);
  hw->Frames(2);
  EXPECT_FALSE(tile(14, 14).isPainted());
  // The three are (14, 15), (15, 15) and (15, 13). The hold also crossed (16, 15), but that became
  // an error and does not count as painted.
  EXPECT_EQ(b.PaintedTiles().size(), 3u);
}

TEST_F(PaintingTest, ADragPansAndPaintsNothing) {
  Open("drag", PaintPicture());
  Board& b = board();
  SetZoom(1);
  ASSERT_TRUE(InFreeArea(14, 15));
  Vec3 camera = screen.boardCam->transform().position();
  Vec2 p = TileScreenPoint(14, 15);
  // Ten steps over 200 px make 20 px a step, so the first step alone already passes the drag
  // threshold.
  hw->Drag(p.x, p.y, p.x + 200, p.y, 10);
  Vec3 moved = screen.boardCam->transform().position();
  // The picture follows the pointer from where the drag began (20 px in, past the
  // 10 px threshold): 180 px of a 1920 px view of 1.6 world units.
  EXPECT_NEAR(moved.x, camera.x - 180 * 1.6f / 1920, 1e-4f);
  EXPECT_NEAR(moved.y, camera.y, 1e-5f);
  EXPECT_FALSE(screen.mainCam->dragging);
  EXPECT_TRUE(b.PaintedTiles().empty());
  EXPECT_TRUE(b.ErrorTiles().empty());
  EXPECT_FALSE(b.hasTilePainted);
}

TEST_F(PaintingTest, ADragReleasedOnTheTileItBeganOnPaintsNothing) {
  Open("return", PaintPicture());
  SetZoom(1);
  ASSERT_TRUE(InFreeArea(14, 15));
  Vec2 p = TileScreenPoint(14, 15);
  hw->Down(p.x, p.y);
  // 30 px passes the 10 px threshold and starts a drag; the next move comes back to 2 px from the
  // start. The drag must last until the release, so the final distance cannot turn it back into a
  // tap.
  hw->Move(p.x + 30, p.y);
  hw->Move(p.x + 2, p.y);
  ASSERT_TRUE(screen.mainCam->dragging);
  Tile t = tile(14, 15);
  hw->Up();
  EXPECT_FALSE(t.isPainted());
  EXPECT_FALSE(screen.mainCam->dragging);
}

TEST_F(PaintingTest, APressOverThePaletteBarNeverPaintsTheTileBeneath) {
  Open("palette", PaintPicture());
  Board& b = board();
  SetZoom(1);
  GameObject* button = screen.bottomButtons->numButtons[0]->gameObject();
  Vec2 p = UIScreenPoint(button);
  Vec3 w = screen.boardCam->ScreenToWorldPoint({p.x, world().screen.height - p.y, 0});
  int cell = b.HitTest(w.xy());
  // These two checks keep the test meaningful: a tile must lie beneath the button and must have
  // the selected number. Otherwise it would stay unpainted even if the press leaked through.
  ASSERT_GE(cell, 0) << "no tile under the palette button";
  ASSERT_EQ(b.tiles()[cell].number(), GameState::selectedNumber);

  hw->Tap(p.x, p.y);
  // The tap covers the short press; this one lasts 0.5 s, long enough to become a hold if it
  // reached the board.
  hw->Down(p.x, p.y);
  hw->Seconds(0.5);
  hw->Up();
  EXPECT_FALSE(b.tiles()[cell].isPainted());
  EXPECT_FALSE(b.tiles()[cell].isHolding());
  EXPECT_FALSE(GameState::continuousPaint);
  EXPECT_FALSE(b.hasTilePainted);
}

TEST_F(PaintingTest, PressingAnErrorMadeWithTheSelectedNumberNeitherHoldsNorShowsItAgain) {
  Open("again", PaintPicture());
  Board& b = board();
  TapTile(16, 14);
  Tile t = tile(16, 14);
  ASSERT_TRUE(t.isErrored());
  uint64_t geometry = b.errorLayer->texture.level(0)->version();
  DownOnTile(16, 14);
  EXPECT_FALSE(t.isHolding());
  // Half a second is well past the hold time, so continuous paint staying off shows that the press
  // never began a hold on this tile.
  hw->Seconds(0.5);
  EXPECT_FALSE(GameState::continuousPaint);
  hw->Up();
  EXPECT_EQ(b.errorLayer->texture.level(0)->version(), geometry);
  EXPECT_EQ(b.ErrorTiles().size(), 1u);
}

TEST_F(PaintingTest, FinishingANumberSelectsTheSmallestNumberLeft) {
  // The bottom row fixes the numbers: a to e become 1 to 5. Numbers 2, 3 and 4 have one tile each,
  // so a single tap finishes them; e has 4 tiles and a has the remaining 36 - 3 - 4 = 29.
  Open("numbers", MakePicture({
                      "aaaaaa",
                      "aaaaaa",
                      "aaaaaa",
                      "aaaaae",
                      "aaaaae",
                      "abcdee",
                  }));
  Board& b = board();
  ASSERT_EQ(b.colors.size(), 5u);
  SelectNumber(2);
  TapTile(1, 0);
  SelectNumber(4);
  TapTile(3, 0);
  EXPECT_EQ(GameState::selectedNumber, 1);
  SelectNumber(3);
  TapTile(2, 0);
  // 1 and 5 are left: the selection goes to 1, not on to the next number.
  EXPECT_EQ(GameState::selectedNumber, 1);
  EXPECT_EQ(GameState::selectedColor, b.colors[0]);
  // Finished numbers keep their key at 0; only numbers done at load have none.
  EXPECT_EQ(b.numTiles, (std::map<int, int>{{1, 29}, {2, 0}, {3, 0}, {4, 0}, {5, 4}}));
  // Numbers 2, 3 and 4 are finished but not listed here, unlike numbers that were already fully
  // painted when the picture was loaded.
  EXPECT_TRUE(b.GetCompletePainting().empty());
  // Buttons are indexed from 0 and numbers from 1, so index 2 is the button of number 3.
  EXPECT_TRUE(screen.bottomButtons->numButtons[2]->isComplete);
  EXPECT_FALSE(screen.bottomButtons->numButtons[0]->isComplete);
  EXPECT_EQ(b.HighlightedTiles().size(), static_cast<size_t>(b.numTiles.at(1)));
  for (Tile t : b.HighlightedTiles()) EXPECT_EQ(t.number(), 1);
  EXPECT_FALSE(b.isGameComplete);
}

TEST_F(PaintingTest, TheLastTileCompletesThePictureZoomsOutAndPlaysTheWinSound) {
  // White pixels make no tile, so the whole picture is three tiles: two of number 1 and one of
  // number 2.
  auto picture = MakeFilled(32, {255, 255, 255, 255});
  picture->SetPixel32(15, 15, DefaultLegend().at('a'));
  picture->SetPixel32(16, 16, DefaultLegend().at('a'));
  picture->SetPixel32(17, 15, DefaultLegend().at('b'));
  Open("last", picture);
  Board& b = board();
  SetZoom(1);
  for (auto [x, y] : {std::pair{15, 15}, {16, 16}, {17, 15}}) ASSERT_TRUE(InFreeArea(x, y));
  TapTile(15, 15);
  TapTile(16, 16);
  EXPECT_EQ(GameState::selectedNumber, 2);  // number 1 is done
  EXPECT_EQ(controller->completeCount, 0);

  TapTile(17, 15);
  // Taken as soon as the finishing tap returns, since the sound's delay is measured from here.
  const double paintedAt = hw->time();
  EXPECT_TRUE(b.isGameComplete);
  EXPECT_FALSE(screen.dragSurface->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetString("item_status_last"), "complete");
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "last");
  EXPECT_EQ(controller->completeCount, 1);
  EXPECT_FLOAT_EQ(controller->lastCompleteDelay, 0.3f);
  EXPECT_FALSE(controller->lastCompleteReplay);
  EXPECT_FALSE(screen.bottomButtons->selectionTr->gameObject->activeSelf());
  // Completing writes no progress and no snapshot.
  EXPECT_FALSE(PlayerPrefs::HasKey("game_progress_last"));

  // Collects the times of the win sounds anew on each call, so the same check can show none, then
  // one, and later that no second one was added.
  auto wins = [&] {
    std::vector<double> at;
    for (auto& p : hw->platform().audio().plays)
      if (p.clip == "Win") at.push_back(p.time);
    return at;
  };
  hw->Frames(8);  // 8/60 s after the paint
  EXPECT_TRUE(wins().empty());
  float midway = screen.boardCam->orthographicSize;
  EXPECT_GT(midway, b.minOrthographicSize);
  EXPECT_LT(midway, b.maxOrthographicSize);
  // The ninth frame brings the time to 9/60 = 0.15 s after the paint, which is when the sound is
  // due.
  hw->Frames(1);
  ASSERT_EQ(wins().size(), 1u);
  EXPECT_NEAR(wins()[0] - paintedAt, 0.15, 1e-6);
  EXPECT_FLOAT_EQ(hw->platform().audio().plays.back().volume, 1.0f);

  // This reaches 0.15 + 0.2 = 0.35 s after the paint, by which time both cameras must be at the
  // full size.
  hw->Seconds(0.2);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.maxOrthographicSize);
  EXPECT_FLOAT_EQ(screen.fixedCam->orthographicSize, b.maxOrthographicSize);
  // The camera ends pinned: the whole picture centred in the free area.
  Vec3 c = screen.boardCam->transform().position();
  EXPECT_NEAR(c.x, 0, 1e-5f);
  EXPECT_NEAR(c.y, b.minY + b.maxOrthographicSize * screen.mainCam->coef1, 1e-5f);
  // The slider no longer drives the camera, and the zoom (numbers, colours) stays.
  EXPECT_FLOAT_EQ(b.zoom, 1);
  hw->Frames(5);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.maxOrthographicSize);
  EXPECT_EQ(wins().size(), 1u);
}

TEST_F(PaintingTest, AHoldThatFinishesAPictureDoesNotCarryIntoTheNext) {
  auto picture = MakeFilled(32, {255, 255, 255, 255});
  // Only three tiles exist, so a hold begun on the first and moved over the other two finishes the
  // picture while the pointer is still down.
  for (int x : {14, 15, 16}) picture->SetPixel32(x, 15, DefaultLegend().at('a'));
  Open("held", picture);
  SetZoom(1);
  DownOnTile(14, 15);
  hw->Seconds(0.35);
  MoveToTile(15, 15);
  MoveToTile(16, 15);
  ASSERT_TRUE(board().isGameComplete);
  hw->Up();
  // The drag surface was hidden before the release, so the release never reached it.
  EXPECT_TRUE(GameState::continuousPaint);

  Leave();
  Open("next", PaintPicture());
  EXPECT_FALSE(GameState::continuousPaint);
  EXPECT_FALSE(screen.mainCam->isDragLocked);
  // Tile (5, 5) has number 1, the number selected on opening, so a hover would paint it if the old
  // hold were still active.
  MoveToTile(5, 5);  // hover, no press
  hw->Frames(2);
  EXPECT_FALSE(tile(5, 5).isPainted());
}

// A fast hold-and-drag moves several tiles between frames: every tile of the selected
// number on the way is painted, and the tiles of other numbers it crosses are left
// alone (no paint, no error).
TEST_F(PaintingTest, AFastHoldAndDragPaintsEveryTileOfTheNumberItCrosses) {
  Open("fast", PaintPicture());
  Board& b = board();
  SetZoom(1);
  for (auto [x, y] : {std::pair{12, 18}, {20, 18}, {13, 15}, {19, 15}}) ASSERT_TRUE(InFreeArea(x, y));
  DownOnTile(12, 18);
  hw->Seconds(0.35);
  ASSERT_TRUE(GameState::continuousPaint);
  for (int x : {15, 19, 20}) MoveToTile(x, 18);  // jumps of 3 and 4 tiles a frame
  for (int x = 12; x <= 20; ++x) EXPECT_TRUE(tile(x, 18).isPainted()) << x;
  EXPECT_FALSE(tile(21, 18).isPainted());

  // Across the 2s at (16..17, 15) in one frame: they stay as they were.
  MoveToTile(13, 15);
  MoveToTile(19, 15);
  for (int x : {13, 14, 15, 18, 19}) EXPECT_TRUE(tile(x, 15).isPainted()) << x;
  for (int x : {16, 17}) {
    EXPECT_FALSE(tile(x, 15).isPainted()) << x;
    EXPECT_FALSE(tile(x, 15).isErrored()) << x;
  }
  hw->Up();
  EXPECT_EQ(b.ErrorCount(), 0u);
}

}  // namespace
}  // namespace tesserae::testing
