// The fill tool: what a fill paints (its own side of a split region, edges only, in
// breadth-first order), what it sets off (counts, the next number, completion, the
// sound, progress across a pause and a restart), how it shows (spreading, bounded in
// time), and the toggle (button, B key, remembered).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <queue>

#include "app/audio_builder.h"
#include "board/board_layer.h"
#include "board/fill_tool.h"
#include "engine/player_prefs.h"
#include "engine/ui/scroll_rect.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

class FillToolTest : public BoardTest {
 protected:
  FillTool& fill() { return *screen.fillTool; }
  void ClickToggle() {
    Vec2 p = UIScreenPoint(fill().gameObject());
    hw->Tap(p.x, p.y);
  }
  void TurnOn() {
    ClickToggle();
    ASSERT_TRUE(fill().IsOn()) << "the tap did not reach the fill toggle";
  }
  size_t Plays(const std::string& clip) {
    const auto& plays = hw->platform().audio().plays;
    return static_cast<size_t>(
        std::count_if(plays.begin(), plays.end(), [&](const auto& p) { return p.clip == clip; }));
  }
  // The tiles the main layer's texture shows painted.
  std::vector<Tile> Shown() {
    std::vector<Tile> out;
    for (Tile t : board().tiles())
      if (board().mainLayer->texture.Get(t.x(), t.y()) == Color32::From(t.color())) out.push_back(t);
    return out;
  }
  // Texels of a layer (or a texture) that show something.
  static size_t Showing(const MipTexture& texture) {
    size_t n = 0;
    for (int x = 0; x < texture.width(); ++x)
      for (int y = 0; y < texture.height(); ++y) n += texture.Get(x, y).a > 0;
    return n;
  }
  static size_t Showing(const BoardLayer& layer) { return Showing(layer.texture); }
  std::vector<std::pair<int, int>> PaintedCells() {
    std::vector<std::pair<int, int>> out;
    for (Tile t : board().PaintedTiles()) out.emplace_back(t.x(), t.y());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// A column of b (number 2) splits the a tiles (number 1) in two: 18 on the left, 12
// on the right.
std::vector<std::string> SplitRows() { return std::vector<std::string>(6, "aaabaa"); }

TEST_F(FillToolTest, AFillPaintsOnlyItsOwnSideOfARegionSplitByAnotherNumber) {
  Open("split", MakePicture(SplitRows()));
  TurnOn();
  Board& b = board();
  ASSERT_EQ(GameState::selectedNumber, 1);
  TapTile(1, 2);
  std::vector<std::pair<int, int>> left;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 6; ++y) left.emplace_back(x, y);
  EXPECT_EQ(PaintedCells(), left);
  EXPECT_EQ(b.numTiles.at(1), 12);
  EXPECT_EQ(b.numTiles.at(2), 6);
  EXPECT_TRUE(b.ErrorTiles().empty());
  EXPECT_EQ(b.HighlightedTiles().size(), 12u);
  EXPECT_EQ(Plays("Fill"), 1u);
  // Once shown, the filled side is out of the highlight and the cover.
  hw->Frames(20);
  EXPECT_EQ(Shown().size(), 18u);
  EXPECT_EQ(Showing(*b.highlightLayer), 12u);
  EXPECT_EQ(Showing(*b.coverLayer), 18u);

  // The other side is a fill of its own; the b column is untouched.
  TapTile(5, 0);
  EXPECT_EQ(b.PaintedTiles().size(), 30u);
  EXPECT_FALSE(tile(3, 1).isPainted());
  EXPECT_EQ(Plays("Fill"), 2u);
}

TEST_F(FillToolTest, AFillTakesItsRegionOutOfTheHighlightInTheFrameOfTheTap) {
  // Number 1 is left past a wall of b, so it stays highlighted: dense and 70 wide (two
  // blocks of 64 tiles each way, neither whole), then with a pixel that is no tile.
  std::string row(70, 'a');
  row[65] = 'b';
  std::vector<std::string> wide(70, row);
  std::vector<std::string> holed = SplitRows();
  holed[0] = "a.abaa";
  struct Case {
    std::vector<std::string> rows;
    size_t filled, left;
  };
  for (const Case& c : {Case{wide, 65 * 70, 4 * 70}, Case{holed, 17, 12}}) {
    SCOPED_TRACE(c.filled);
    if (c.filled == 17) Leave();
    Open("unlit" + std::to_string(c.filled), MakePicture(c.rows));
    if (!fill().IsOn()) TurnOn();
    Board& b = board();
    TapTile(1, 2);
    ASSERT_EQ(b.PaintedTiles().size(), c.filled);
    ASSERT_TRUE(fill().Spreading());
    EXPECT_EQ(b.HighlightedNumber(), 1);
    EXPECT_EQ(Showing(*b.highlightLayer), c.left);
    EXPECT_EQ(Showing(b.highlightLayer->mask), c.left);
    EXPECT_EQ(Shown().size(), 1u) << "the colour spreads";
    hw->Frames(30);
    EXPECT_EQ(Shown().size(), c.filled);
    EXPECT_EQ(Showing(*b.coverLayer), c.left + c.rows.size());
    EXPECT_EQ(Showing(*b.highlightLayer), c.left);
  }
}

TEST_F(FillToolTest, DiagonalNeighboursAreNotConnected) {
  Open("diagonal", MakePicture({"abab", "baba", "abab", "baba"}));
  TurnOn();
  TapTile(1, 1);
  EXPECT_EQ(PaintedCells(), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(board().numTiles.at(1), 7);
}

TEST_F(FillToolTest, AFillGoesRoundPixelsThatAreNoTiles) {
  // Transparent and white pixels make no tile: the region is the ring of a round them.
  // The a tiles are all of the picture, then a small share of it (b round them).
  const std::vector<std::string> ring = {"aaaaa", "a.W.a", "aa.aa", "aaaaa", "..a.."};
  std::vector<std::string> inB(5, std::string(10, 'b'));
  for (const std::string& row : ring) inB.push_back(row + "bbbbb");
  struct Case {
    std::vector<std::string> rows;
    size_t others;  // tiles of other numbers
  };
  for (const Case& c : {Case{ring, 0}, Case{inB, 75}}) {
    SCOPED_TRACE(c.others);
    if (c.others > 0) Leave();
    Open("holes" + std::to_string(c.others), MakePicture(c.rows));
    if (!fill().IsOn()) TurnOn();
    Board& b = board();
    ASSERT_EQ(b.tiles().size(), 17u + c.others);
    TapTile(2, 0);  // next to two that are no tiles
    EXPECT_EQ(b.PaintedTiles().size(), 17u);
    EXPECT_EQ(b.isGameComplete, c.others == 0);
    hw->Frames(20);
    EXPECT_EQ(Shown().size(), 17u);
    EXPECT_EQ(Showing(*b.coverLayer), c.others);
  }
}

TEST_F(FillToolTest, AFillShowsItsTilesSpreadingInBreadthFirstOrderFromTheTappedTile) {
  Open("spread", MakeFilled(9, DefaultLegend().at('a')));
  TurnOn();
  Board& b = board();
  TapTile(4, 4);
  // Everything is painted at once; the layers show the tapped tile first.
  EXPECT_EQ(b.PaintedTiles().size(), 81u);
  EXPECT_TRUE(b.isGameComplete);
  EXPECT_EQ(Shown(), (std::vector<Tile>{tile(4, 4)}));
  auto distance = [](Tile t) { return std::abs(t.x() - 4) + std::abs(t.y() - 4); };
  size_t lastShown = 1;
  int frames = 0;
  while (lastShown < 81 && frames < 30) {
    hw->Frames(1);
    ++frames;
    std::vector<Tile> shown = Shown();
    EXPECT_GT(shown.size(), lastShown) << "no new tile after frame " << frames;
    lastShown = shown.size();
    // Whatever shows is nearer the tap than (or as near as) whatever does not.
    int farthestShown = 0, nearestHidden = INT_MAX;
    for (Tile t : b.tiles()) {
      bool on = std::find(shown.begin(), shown.end(), t) != shown.end();
      if (on)
        farthestShown = std::max(farthestShown, distance(t));
      else
        nearestHidden = std::min(nearestHidden, distance(t));
    }
    EXPECT_LE(farthestShown, nearestHidden) << "frame " << frames;
    for (Tile t : shown) EXPECT_EQ(b.coverLayer->texture.Get(t.x(), t.y()).a, 0) << t.x() << ", " << t.y();
    EXPECT_EQ(Showing(*b.coverLayer), 81 - shown.size());
  }
  // Nine rings spread one a frame.
  EXPECT_EQ(frames, 9);
  EXPECT_FALSE(fill().Spreading());
}

TEST_F(FillToolTest, ALargeFillShowsWithinAThirdOfASecondAndNeverStalls) {
  Open("large", MakeFilled(96, DefaultLegend().at('b')));
  TurnOn();
  TapTile(0, 0);  // 191 rings from the corner
  const size_t all = board().tiles().size();
  size_t shown = all - fill().PendingTiles();
  EXPECT_EQ(shown, 1u);
  int frames = 0;
  while (fill().Spreading() && frames < 60) {
    hw->Frames(1);
    ++frames;
    size_t now = all - fill().PendingTiles();
    EXPECT_GT(now, shown) << "frame " << frames;
    shown = now;
  }
  EXPECT_EQ(frames, 18);  // 0.3 s at 60 frames a second
  EXPECT_EQ(Shown().size(), all);
}

// A region of every tile holds bitmaps and two rings of the search, not a place for
// each tile (4 bytes a tile, twice that while the list grew, was 134 MB at 4096²).
TEST_F(FillToolTest, AFillHoldsAboutABitATileNotAListOfItsTiles) {
  Open("bits", MakeFilled(256, DefaultLegend().at('a')));
  TurnOn();
  TapTile(128, 128);
  const size_t tiles = board().tiles().size();
  ASSERT_EQ(tiles, 65536u);
  size_t most = fill().Bytes();
  while (fill().Spreading()) {
    hw->Frames(1);
    most = std::max(most, fill().Bytes());
  }
  // Bitmaps of a bit a tile, the rings, and a frame's share of the tiles to show.
  EXPECT_LT(most, 2 * tiles) << "a list of the region's tiles alone is 4 bytes a tile";
  EXPECT_EQ(Shown().size(), tiles);
}

TEST_F(FillToolTest, AFillThatFinishesANumberChecksItAndSelectsTheSmallestUnfinishedNumber) {
  // Numbers in scan order (columns from the left, each from the bottom): c 1, a 2,
  // b 3. The two b tiles are one region.
  Open("finish", MakePicture({"ab", "cb"}));
  TurnOn();
  Board& b = board();
  SelectNumber(3);
  TapTile(1, 0);
  EXPECT_TRUE(tile(1, 1).isPainted());
  EXPECT_TRUE(screen.bottomButtons->numButtons[2]->isComplete);
  EXPECT_EQ(GameState::selectedNumber, 1);
  EXPECT_EQ(b.HighlightedNumber(), 1);
  EXPECT_FALSE(b.isGameComplete);
}

TEST_F(FillToolTest, AFillThatFinishesThePictureCompletesItOnce) {
  // b is number 1 (the bottom-left pixel), a number 2.
  Open("whole", MakePicture({"aab", "abb", "bbb"}));
  TurnOn();
  Board& b = board();
  TapTile(2, 0);  // the six b tiles
  EXPECT_EQ(GameState::selectedNumber, 2);
  EXPECT_FALSE(b.isGameComplete);
  TapTile(0, 2);  // the three a tiles: the last ones
  EXPECT_TRUE(b.isGameComplete);
  EXPECT_EQ(controller->completeCount, 1);
  EXPECT_EQ(PlayerPrefs::GetString("item_status_whole"), "complete");
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "whole");
  hw->Seconds(1);
  EXPECT_EQ(Plays("Win"), 1u);
  EXPECT_EQ(Plays("Fill"), 2u);
  EXPECT_EQ(controller->completeCount, 1);
  EXPECT_EQ(Shown().size(), 9u);
}

TEST_F(FillToolTest, AWrongNumberTapWithTheToolOnIsAnErrorAndFillsNothing) {
  HeadlessOptions o;
  o.mobile = true;
  Start(o);
  Open("wrong", MakePicture(SplitRows()));
  TurnOn();
  Board& b = board();
  TapTile(3, 1);  // b with a selected
  Tile t = tile(3, 1);
  EXPECT_TRUE(t.isErrored());
  EXPECT_EQ(t.errorNumber(), 1);
  EXPECT_EQ(b.ErrorTiles(), (std::vector<Tile>{t}));
  EXPECT_TRUE(b.PaintedTiles().empty());
  EXPECT_EQ(hw->platform().haptics().vibrations.size(), 1u);
  EXPECT_EQ(Plays("Fill"), 0u);

  // Filling b later paints the errored tile with the rest and clears its error.
  SelectNumber(2);
  TapTile(3, 3);
  EXPECT_TRUE(t.isPainted());
  EXPECT_TRUE(b.ErrorTiles().empty());
  EXPECT_EQ(b.numTiles.at(2), 0);
}

TEST_F(FillToolTest, AHoldPaintsTileByTileWithTheToolOn) {
  Open("hold", MakePicture(SplitRows()));
  TurnOn();
  DownOnTile(0, 0);
  hw->Seconds(0.35);
  ASSERT_TRUE(GameState::continuousPaint);
  MoveToTile(1, 0);
  hw->Up();
  EXPECT_EQ(PaintedCells(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
}

TEST_F(FillToolTest, WithTheToolOffATapPaintsOneTile) {
  Open("off", MakePicture(SplitRows()));
  ASSERT_FALSE(fill().IsOn());
  TapTile(1, 2);
  EXPECT_EQ(PaintedCells(), (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(FillToolTest, ProgressAndTheRecordingAfterAFillSurviveAPauseAndARestart) {
  auto picture = MakePicture(SplitRows());
  Open("saved", picture);
  TurnOn();
  TapTile(0, 0);
  ASSERT_TRUE(fill().Spreading());
  // The recording has every filled tile, in breadth-first order from the tap.
  const std::vector<uint32_t> recorded = board().timeLapse.paints();
  ASSERT_EQ(recorded.size(), 18u);
  EXPECT_EQ(recorded.front(), static_cast<uint32_t>(tile(0, 0).index()));
  int last = 0;
  for (uint32_t i : recorded) {
    Tile t = board().tiles()[i];
    EXPECT_LT(t.x(), 3);
    EXPECT_GE(t.x() + t.y(), last) << "tile " << t.x() << ", " << t.y() << " out of breadth-first order";
    last = t.x() + t.y();
  }
  // Saved whole, though the layers have not shown every tile yet.
  world().SetPaused(true);
  std::string digits;
  for (Tile t : board().tiles()) digits += t.x() < 3 ? '1' : '0';
  EXPECT_EQ(PlayerPrefs::GetString("game_progress_saved"), digits);
  EXPECT_EQ(PlayerPrefs::GetString("item_status_saved"), "painting");

  hw->Kill();  // the pause flushed it all: nothing more is needed
  BuildAudio(world());
  controller = world().CreateObject("GameController")->AddComponent<GameController>();
  screen = BuildPaintingScreen(world());
  Open("saved", picture);
  EXPECT_EQ(board().PaintedTiles().size(), 18u);
  EXPECT_EQ(board().numTiles.at(1), 12);
  EXPECT_EQ(board().timeLapse.paints(), recorded);
  EXPECT_TRUE(fill().IsOn());  // remembered too

  // The other side's fill follows in the same recording.
  TapTile(5, 5);
  EXPECT_EQ(board().timeLapse.paints().size(), 30u);
  EXPECT_EQ(board().timeLapse.paints()[18], static_cast<uint32_t>(tile(5, 5).index()));
}

TEST_F(FillToolTest, LeavingWhileAFillSpreadsDropsTheRestAndTheNextPictureOpensClean) {
  Open("first", MakeFilled(64, DefaultLegend().at('a')));
  TurnOn();
  TapTile(10, 10);
  ASSERT_TRUE(fill().Spreading());
  Leave();
  EXPECT_FALSE(fill().Spreading());
  Open("second", MakePicture(SplitRows()));
  hw->Frames(20);
  EXPECT_TRUE(board().PaintedTiles().empty());
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(fill().IsOn());  // remembered between pictures
}

TEST_F(FillToolTest, TheToggleAndTheBKeyFlipTheToolAndStoreIt) {
  Open("toggle", MakePicture(SplitRows()));
  EXPECT_FALSE(fill().IsOn());
  EXPECT_FALSE(PlayerPrefs::HasKey(FillTool::prefKey));  // a store of before the tool gains nothing
  ClickToggle();
  EXPECT_TRUE(fill().IsOn());
  EXPECT_EQ(PlayerPrefs::GetInt(FillTool::prefKey), 1);
  hw->Key(KeyCode::B);
  EXPECT_FALSE(fill().IsOn());
  EXPECT_EQ(PlayerPrefs::GetInt(FillTool::prefKey), 0);
  hw->Key(KeyCode::B);
  EXPECT_TRUE(fill().IsOn());
  EXPECT_EQ(board().PaintedTiles().size(), 0u);  // the toggle's tap painted nothing beneath it
}

TEST_F(FillToolTest, TheToggleSitsAboveThePaletteBar) {
  Open("layout", MakePicture(SplitRows()));
  Rect toggle = fill().gameObject()->transform().WorldRect();
  Rect palette = screen.bottomButtons->scrollRect->transform().WorldRect();
  EXPECT_GT(palette.height, 0);
  EXPECT_GT(toggle.y, palette.y + palette.height);
  EXPECT_LT(toggle.y, palette.y + palette.height + toggle.height / 4);
  EXPECT_LE(toggle.x + toggle.width, palette.x + palette.width);
}

}  // namespace
}  // namespace tesserae::testing
