// Loading a picture onto the board: scan order, numbering, palette layout, restored
// progress, the tile pool, and pictures that are not what they should be.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/tile_pooler.h"
#include "engine/player_prefs.h"
#include "tests/board/board_fixture.h"
#include "tests/support/test_names.h"

namespace tesserae::testing {
namespace {

using LoadingTest = BoardTest;

TEST_F(LoadingTest, ScanGoesColumnByColumnFromTheBottomLeftAndNumbersColoursAsFirstMet) {
  // Top row first as seen; pixel row 0 is the bottom row "acdA".
  Open("scan", MakePicture(
                   {
                       "WWWW",
                       "a.bn",
                       "Wcbh",
                       "acdA",
                   },
                   [] {
                     Legend l = DefaultLegend();
                     l['A'] = {220, 40, 40, 200};  // a's red, green and blue with another alpha
                     return l;
                   }()));
  struct Expect {
    int x, y, number;
  };
  // White (0, 1) and transparent (1, 2) make no tile; near-white and half-transparent do.
  const std::vector<Expect> expected{{0, 0, 1}, {0, 2, 1}, {1, 0, 2}, {1, 1, 2}, {2, 0, 3},
                                     {2, 1, 4}, {2, 2, 4}, {3, 0, 5}, {3, 1, 6}, {3, 2, 7}};
  ASSERT_EQ(board().tiles().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Tile& t = board().tiles()[i];
    EXPECT_EQ(t.index(), static_cast<int>(i));
    EXPECT_EQ(t.x(), expected[i].x) << "tile " << i;
    EXPECT_EQ(t.y(), expected[i].y) << "tile " << i;
    EXPECT_EQ(t.number(), expected[i].number) << "tile " << i;
    EXPECT_EQ(board().colors[t.number() - 1], t.color());
  }
  EXPECT_FALSE(board().TileAt(0, 1));
  EXPECT_FALSE(board().TileAt(1, 2));
  EXPECT_EQ(board().colors.size(), 7u);
  EXPECT_EQ(board().colors[4], (Color32{220, 40, 40, 200}.ToColor()));    // A: a's RGB, its own number
  EXPECT_EQ(board().colors[5], (Color32{220, 40, 40, 128}.ToColor()));    // h: half-transparent
  EXPECT_EQ(board().colors[6], (Color32{254, 255, 255, 255}.ToColor()));  // n: near-white
  EXPECT_EQ(board().TileStatus(), std::vector<int>(10, 0));
  EXPECT_EQ(board().numTiles, (std::map<int, int>{{1, 2}, {2, 2}, {3, 1}, {4, 2}, {5, 1}, {6, 1}, {7, 1}}));
  EXPECT_EQ(board().GetSelectedNumber(), 1);
  EXPECT_TRUE(board().GetCompletePainting().empty());
}

TEST_F(LoadingTest, ThousandsOfColoursAreNumberedAsFirstMetAndMoreThanNumbersHoldOpenNothing) {
  // `count` distinct colours, colour k at tile k (column by column from the
  // bottom-left), white past them.
  auto distinct = [](int count, int size) {
    auto t = Texture::Create(size, size, {255, 255, 255, 255});
    for (int i = 0; i < count; ++i)
      t->SetPixel32(i / size, i % size, {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 100, 255});
    return t;
  };
  Open("thousands", distinct(3000, 64));
  Board& b = board();
  ASSERT_EQ(b.colors.size(), 3000u);
  ASSERT_EQ(b.tiles().size(), 3000u);
  for (int i : {0, 1, 511, 512, 1999, 2999}) {
    EXPECT_EQ(b.tiles()[static_cast<size_t>(i)].number(), i + 1) << "tile " << i;
    EXPECT_EQ(b.colors[static_cast<size_t>(i)], b.tiles()[static_cast<size_t>(i)].color()) << "tile " << i;
  }
  Leave();
  // 65,536 colours: one more than a 16-bit number can name.
  Log::ClearCaptured();
  Open("too-many", distinct(65536, 257));
  EXPECT_TRUE(board().tiles().empty());
  EXPECT_TRUE(board().colors.empty());
  EXPECT_TRUE(Log::Contains("more than 65535 colours; nothing to paint"));
}

TEST_F(LoadingTest, GreyIsTheGreyPixelMovedThirtyPercentTowardWhite) {
  auto gray = Texture::Create(2, 2);
  gray->SetPixel32(0, 0, {100, 100, 100, 255});
  gray->SetPixel32(1, 0, {0, 0, 0, 0});
  Open("grey", MakePicture({"WW", "ab"}), gray);
  float g = 100 / 255.0f + (1 - 100 / 255.0f) * 0.3f;
  EXPECT_TRUE(ColorNear(tile(0, 0).gray(), {g, g, g, 1}));
  EXPECT_TRUE(ColorNear(tile(1, 0).gray(), {0.3f, 0.3f, 0.3f, 0.3f}));  // alpha moves too
}

struct BottomInfoCase {
  int colours;
  int screenWidth;
  int column;
  float cellSize;
  int row;
  int numGrids;
};

class BottomInfoTest : public BoardTest, public ::testing::WithParamInterface<BottomInfoCase> {};

TEST_P(BottomInfoTest, LaysThePaletteOutFromTheCanvasWidth) {
  const BottomInfoCase& c = GetParam();
  HeadlessOptions o;
  o.width = c.screenWidth;
  Start(o);
  Open("palette", MakeManyColours(c.colours, 8));
  ASSERT_EQ(board().colors.size(), static_cast<size_t>(c.colours));
  BottomInfo info = board().GetBottomInfo();
  EXPECT_FLOAT_EQ(info.width, static_cast<float>(c.screenWidth));
  EXPECT_EQ(info.column, c.column);
  EXPECT_NEAR(info.cellSize, c.cellSize, 0.01f);
  EXPECT_EQ(info.row, c.row);
  EXPECT_EQ(info.numGrids, c.numGrids);
  EXPECT_EQ(screen.bottomButtons->numButtons.size(), static_cast<size_t>(c.colours));
}

INSTANTIATE_TEST_SUITE_P(Examples, BottomInfoTest,
                         ::testing::Values(BottomInfoCase{12, 1080, 7, 154.29f, 2, 1},
                                           BottomInfoCase{30, 720, 5, 144, 2, 3},
                                           BottomInfoCase{3, 1080, 7, 154.29f, 1, 1},
                                           // Nothing to paint: no rows and no pages, not 0 / 0.
                                           BottomInfoCase{0, 1080, 7, 154.29f, 0, 0}),
                         [](const auto& info) {
                           return "Colours" + std::to_string(info.param.colours) + "_Width" +
                                  std::to_string(info.param.screenWidth);
                         });

TEST_F(LoadingTest, RestoredProgressPaintsTheTilesWhoseDigitIsOne) {
  Start();
  PlayerPrefs::SetString("item_status_restored", "painting");
  PlayerPrefs::SetString("game_progress_restored", "0110");
  Open("restored", MakePicture({"ab", "ab"}));
  Board& b = board();
  ASSERT_EQ(b.tiles().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const Tile& t = b.tiles()[i];
    bool painted = i == 1 || i == 2;
    EXPECT_EQ(t.isPainted(), painted) << "tile " << i;
    EXPECT_EQ(b.mainLayer->TileColor(i), painted ? t.color() : b.backColor) << "tile " << i;
    EXPECT_EQ(b.coverLayer->TileColor(i), painted ? Color::Clear() : t.gray()) << "tile " << i;
    EXPECT_EQ(b.coverLayer->texture.Get(t.x(), t.y()), painted ? Color32{} : Color32::From(t.gray())) << "tile " << i;
    if (painted) {
      EXPECT_FALSE(t.NumberShown()) << "tile " << i;
    }
  }
  // Tiles 0 and 3 are (0, 0) and (1, 1): numbers 1 and 2, one unpainted of each.
  EXPECT_EQ(b.numTiles, (std::map<int, int>{{1, 1}, {2, 1}}));
  EXPECT_EQ(b.PaintedTiles(), (std::vector<Tile>{b.tiles()[1], b.tiles()[2]}));
  EXPECT_EQ(b.NotPaintedTiles(), (std::vector<Tile>{b.tiles()[0], b.tiles()[3]}));
  // Numbers stay hidden on a painted tile even when zoomed in.
  SetZoom(1);
  EXPECT_TRUE(b.tiles()[0].NumberShown());
  EXPECT_FALSE(b.tiles()[1].NumberShown());
}

TEST_F(LoadingTest, EveryTileRestoredPaintedLeavesNothingToSelect) {
  Start();
  PlayerPrefs::SetString("game_progress_done", "1x11");  // any character but '0' is painted
  Open("done", MakePicture({"ab", "ab"}));
  EXPECT_TRUE(board().numTiles.empty());
  EXPECT_EQ(board().GetCompletePainting(), (std::vector<int>{1, 2}));
  EXPECT_EQ(board().GetSelectedNumber(), -1);
  EXPECT_TRUE(board().HighlightedTiles().empty());
  EXPECT_FALSE(board().isGameComplete);  // only the last paint completes a picture
}

TEST_F(LoadingTest, ShortProgressReadsMissingDigitsAsNotPaintedAndPadsTheStatus) {
  Start();
  PlayerPrefs::SetString("item_status_short", "painting");
  PlayerPrefs::SetString("game_progress_short", "01");
  Open("short", MakePicture({"ab", "ab"}));
  ASSERT_EQ(board().tiles().size(), 4u);
  EXPECT_EQ(board().TileStatus(), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_FALSE(board().tiles()[2].isPainted());
  EXPECT_FALSE(board().tiles()[3].isPainted());
  // A paint of tile 3 is recorded at its own index, and the save has a digit a tile.
  TapTile(1, 1);  // number 2 is not selected: an error, no digit
  SelectNumber(2);
  TapTile(1, 1);
  ASSERT_TRUE(board().tiles()[3].isPainted());
  world().SetPaused(true);
  EXPECT_EQ(PlayerPrefs::GetString("game_progress_short"), "0101");
}

TEST_F(LoadingTest, LongProgressKeepsItsExtraDigits) {
  Start();
  PlayerPrefs::SetString("game_progress_long", "000011");
  Open("long", MakePicture({"ab", "ab"}));
  EXPECT_EQ(board().TileStatus().size(), 6u);
  TapTile(0, 0);
  world().SetPaused(true);
  EXPECT_EQ(PlayerPrefs::GetString("game_progress_long"), "100011");
}

TEST_F(LoadingTest, PictureWithNothingToPaintOpensEmpty) {
  Start();
  Open("blank", MakePicture({"W.", ".W"}));
  Board& b = board();
  EXPECT_TRUE(b.tiles().empty());
  EXPECT_TRUE(b.colors.empty());
  EXPECT_EQ(b.GetSelectedNumber(), -1);
  EXPECT_TRUE(screen.bottomButtons->numButtons.empty());
  EXPECT_GT(b.maxOrthographicSize, 0);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) EXPECT_EQ(b.mainLayer->texture.Get(x, y).a, 0);
  // Input on an empty board goes nowhere.
  hw->Tap(540, 960);
  hw->Drag(300, 900, 700, 1000);
  hw->Frames(5);
  EXPECT_FALSE(b.hasTilePainted);
}

TEST_F(LoadingTest, MissingPictureIsLoggedAndOpensEmpty) {
  Start();
  Open("missing", nullptr, nullptr);
  EXPECT_TRUE(board().tiles().empty());
  EXPECT_TRUE(Log::Contains("'missing' has no colour image"));
  hw->Tap(540, 960);
}

TEST_F(LoadingTest, MismatchedPicturePairIsReadWithinBothImages) {
  Start();
  // 6 wide and 4 high: the board is 4 x 4; the grey picture only covers 3 x 3.
  auto color = MakePicture({
      "abcdab",
      "bcdaab",
      "cdabab",
      "dabcab",
  });
  auto gray = Texture::Create(3, 3, {60, 60, 60, 255});
  Open("odd", color, gray);
  Board& b = board();
  EXPECT_EQ(b.size, 4);
  EXPECT_EQ(b.tiles().size(), 16u);
  EXPECT_FALSE(b.TileAt(4, 0));
  float lifted = 60 / 255.0f + (1 - 60 / 255.0f) * 0.3f;
  EXPECT_TRUE(ColorNear(tile(2, 2).gray(), {lifted, lifted, lifted, 1}, 2e-3f));  // from the grey picture
  // (3, 3) has no grey pixel: its own colour's luminance, lightened.
  Color c = tile(3, 3).color();
  float l = Color32::From({c.Brightness(), 0, 0, 1}).ToColor().r;
  float expected = l + (1 - l) * 0.3f;
  EXPECT_TRUE(ColorNear(tile(3, 3).gray(), {expected, expected, expected, 1}, 2e-3f));
  auto lines = Log::Lines();
  long warnings = std::count_if(lines.begin(), lines.end(), [](const std::string& s) {
    return s.find("'odd'") != std::string::npos && s.find("6x4") != std::string::npos &&
           s.find("3x3") != std::string::npos;
  });
  EXPECT_EQ(warnings, 1);
}

TEST_F(LoadingTest, PoolDoesNotGrowWhenAPictureIsOpenedAgainAndAgain) {
  HeadlessOptions o;
  o.mobile = true;  // a lifted finger keeps a tile holding: the pool must clear that too
  Start(o);
  auto picture = MakePicture({"aab", "abb", "bba"});
  Open("again", picture);
  size_t capacity = screen.tilePooler->capacity();
  EXPECT_EQ(screen.tilePooler->inUse(), 9u);
  const Color32* layerMemory = board().coverLayer->texture.level(0)->GetPixels32().data();
  for (int i = 0; i < 10; ++i) {
    // Leave marks on the tiles: a paint, an error, a hold.
    TapTile(0, 0);
    TapTile(2, 0);
    ASSERT_TRUE(tile(2, 0).isErrored());
    ASSERT_TRUE(tile(2, 0).isHolding());  // on a phone a lifted finger keeps the hold
    Leave();
    EXPECT_EQ(screen.tilePooler->inUse(), 0u);
    board().DeleteProgress();
    Open("again", picture);
    EXPECT_EQ(screen.tilePooler->capacity(), capacity) << "open " << i;
    EXPECT_EQ(board().coverLayer->texture.level(0)->GetPixels32().data(), layerMemory) << "open " << i;
    EXPECT_EQ(screen.tilePooler->inUse(), 9u);
    for (Tile t : board().tiles()) {
      EXPECT_FALSE(t.isPainted());
      EXPECT_FALSE(t.isErrored());
      EXPECT_EQ(t.errorNumber(), 0);
      EXPECT_EQ(t.errorColor(), Color::Clear());
      EXPECT_FALSE(t.isHolding());
      EXPECT_EQ(t.mouseDownTime(), 0);
      EXPECT_TRUE(t.numberTextActive());
    }
    EXPECT_TRUE(board().ErrorTiles().empty());
  }
}

TEST_F(LoadingTest, EnablingAgainWithoutTeardownReturnsTheOldTiles) {
  Start();
  auto picture = MakePicture({"ab", "ba"});
  Open("twice", picture);
  board().RunEnablingRoutine();
  EXPECT_EQ(screen.tilePooler->inUse(), 4u);
  hw->Frames(1);
  // The old layers are gone; only the new four remain under the board.
  EXPECT_EQ(board().transform().childCount(), 4);
}

TEST_F(LoadingTest, TeardownEmptiesThePaletteAndTheLayers) {
  Start();
  Open("teardown", MakePicture({"ab", "ba"}));
  Leave();
  EXPECT_EQ(board().mainObject, nullptr);
  EXPECT_EQ(board().transform().childCount(), 0);
  EXPECT_EQ(screen.tilePooler->inUse(), 0u);
  EXPECT_EQ(board().HitTest({0, 0}), -1);
}

}  // namespace
}  // namespace tesserae::testing
