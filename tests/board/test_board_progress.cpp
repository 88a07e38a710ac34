// Progress: saving on pause, the snapshot image, the works list, replay's delete, and
// reopening a finished picture.
#include <gtest/gtest.h>

#include <thread>

#include "engine/data_folder.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/pref_store.h"
#include "engine/renderers.h"
#include "engine/ui/event_system.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using ProgressTest = BoardTest;

// 4 x 4 inside a transparent border, with a white pixel at (3, 2); a is number 1.
std::shared_ptr<Texture> FramedPicture() {
  // Rows run from the top while y counts up from the bottom, so W, in the fourth row of six, is at
  // y = 2. The inner 16 pixels less the white one make 15 tiles.
  return MakePicture({
      "......",
      ".abba.",
      ".aaba.",
      ".abWa.",
      ".aaaa.",
      "......",
  });
}

TEST_F(ProgressTest, PauseSavesStatusDigitsWorksListAndSnapshot) {
  Start();
  // An entry from before gives the save something to append to, so both the separator and the
  // order show in the list.
  PlayerPrefs::SetString("mywork_items", "older");
  Open("framed", FramedPicture());
  Board& b = board();
  ASSERT_EQ(b.tiles().size(), 15u);
  TapTile(1, 2);
  Tile painted = tile(1, 2);
  ASSERT_TRUE(painted.isPainted());

  world().SetPaused(true);
  EXPECT_EQ(PlayerPrefs::GetString("item_status_framed"), "painting");
  // The stored string has one digit for each tile, placed by tile index and not by pixel position,
  // so the border and the white pixel take no place in it.
  std::string digits(15, '0');
  digits[painted.index()] = '1';
  EXPECT_EQ(PlayerPrefs::GetString("game_progress_framed"), digits);
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "older|framed");
  // Flushed: a killed app keeps it.
  world().SetPaused(false);
  // The second pause saves the same picture again, and a name already in the list must not be
  // added twice.
  world().SetPaused(true);
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "older|framed");

  auto bytes = hw->platform().dataFolder().ReadFile("framed.png");
  ASSERT_TRUE(bytes.has_value());
  ImageResult snapshot = ImageCodec::DecodePng(*bytes);
  ASSERT_TRUE(snapshot);
  const Texture& s = *snapshot.texture;
  ASSERT_EQ(s.width(), 6);
  ASSERT_EQ(s.height(), 6);
  // Each i checks one pixel on the bottom, top, left and right edges, which covers the whole
  // border.
  for (int i = 0; i < 6; ++i)
    for (auto [x, y] : {std::pair{i, 0}, {i, 5}, {0, i}, {5, i}})
      EXPECT_EQ(s.GetPixel32(x, y), (Color32{0, 0, 0, 0})) << x << ", " << y;
  EXPECT_EQ(s.GetPixel32(3, 2), (Color32{0, 0, 0, 0}));  // the white pixel
  // A painted tile appears in its own colour and an unpainted one in its gray, so the image shows
  // the progress and not the finished picture.
  EXPECT_EQ(s.GetPixel32(1, 2), Color32::From(painted.color()));
  EXPECT_EQ(s.GetPixel32(2, 2), Color32::From(tile(2, 2).gray()));

  // No save comes between the pause and the kill, so the digits read back must be those the pause
  // wrote.
  hw->Kill();
  EXPECT_EQ(hw->prefs().GetString("game_progress_framed"), digits);
}

// Leaving makes the snapshot beside the game, from the tiles as they were: the board
// goes on to another picture meanwhile, and a game closed right after still writes it.
TEST_F(ProgressTest, LeavingSavesTheSnapshotBesideTheGameAsThePictureWasThen) {
  Start();
  auto picture = FramedPicture();
  Open("first", picture);
  TapTile(1, 2);
  // Both colours are read before Leave, while the first picture's tiles are still on the board.
  // All the tapped tiles are a, so painted also serves for the second picture below.
  const Color32 painted = Color32::From(tile(1, 2).color()), gray = Color32::From(tile(1, 1).gray());
  Leave();
  // The same texture under another name gives the same layout. A snapshot of "first" that read the
  // live tiles would show (1, 1) painted and (1, 2) not.
  Open("second", picture);
  TapTile(1, 1);
  // Frames must keep running while the snapshot is made, and the yield gives other threads a turn.
  // The bound turns a save that never ends into a failed check instead of a hang.
  for (long i = 0; i < 10'000'000 && board().SavingSnapshot(); ++i) {
    hw->Frames(1);
    std::this_thread::yield();
  }
  // A missing file gives a null texture, which the ASSERT_TRUE on each result stops at before any
  // pixel is read.
  auto snapshotOf = [&](const char* file) {
    auto bytes = hw->platform().dataFolder().ReadFile(file);
    return bytes ? ImageCodec::DecodePng(*bytes).texture : nullptr;
  };
  std::shared_ptr<Texture> first = snapshotOf("first.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetPixel32(1, 2), painted);
  EXPECT_EQ(first->GetPixel32(1, 1), gray) << "the second picture's paint is not the first's";
  EXPECT_EQ(first->GetPixel32(0, 0), (Color32{0, 0, 0, 0}));

  TapTile(4, 4);
  Leave();
  // No frame runs between Leave and the restart, so the snapshot of "second" has to be finished as
  // the game closes.
  hw->Restart();
  std::shared_ptr<Texture> second = snapshotOf("second.png");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->GetPixel32(4, 4), painted);
  EXPECT_EQ(second->GetPixel32(1, 1), painted);
  // (1, 2) was painted only in "first", so its colour here would mean the two snapshots were
  // mixed.
  EXPECT_NE(second->GetPixel32(1, 2), painted);
}

TEST_F(ProgressTest, SavedProgressComesBackWhenThePictureIsOpenedAgain) {
  Start();
  auto picture = FramedPicture();
  Open("back", picture);
  TapTile(1, 1);
  TapTile(4, 4);
  Leave();
  Open("back", picture);
  EXPECT_TRUE(tile(1, 1).isPainted());
  EXPECT_TRUE(tile(4, 4).isPainted());
  EXPECT_FALSE(tile(1, 2).isPainted());
  // The count rules out extra tiles beyond the three looked at above.
  EXPECT_EQ(board().PaintedTiles().size(), 2u);
}

TEST_F(ProgressTest, LeavingWithoutAPaintWritesNothing) {
  Start();
  Open("untouched", FramedPicture());
  TapTile(2, 2);  // number 2 while 1 is selected: an error is not progress
  ASSERT_TRUE(tile(2, 2).isErrored());
  Leave();
  // Pausing after leaving gives the save a second occasion, which must also find nothing to write.
  world().SetPaused(true);
  EXPECT_FALSE(PlayerPrefs::HasKey("item_status_untouched"));
  EXPECT_FALSE(PlayerPrefs::HasKey("game_progress_untouched"));
  EXPECT_FALSE(PlayerPrefs::HasKey("mywork_items"));
  EXPECT_FALSE(hw->platform().dataFolder().Exists("untouched.png"));
}

TEST_F(ProgressTest, DeleteProgressForgetsStatusAndDigitsButKeepsSnapshotAndWorksList) {
  Start();
  auto picture = FramedPicture();
  Open("replay", picture);
  TapTile(1, 1);
  // The pause writes the status, digits, works list and snapshot, so each check after the delete
  // is about something that was there.
  world().SetPaused(true);
  world().SetPaused(false);
  ASSERT_TRUE(hw->platform().dataFolder().Exists("replay.png"));

  board().DeleteProgress();
  EXPECT_FALSE(PlayerPrefs::HasKey("item_status_replay"));
  EXPECT_FALSE(PlayerPrefs::HasKey("game_progress_replay"));
  EXPECT_FALSE(hw->prefs().Dirty());  // flushed
  EXPECT_TRUE(hw->platform().dataFolder().Exists("replay.png"));
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "replay");

  // Replay: teardown and enabling without leaving the screen.
  board().ResetVariables();
  board().RunEnablingRoutine();
  hw->Frames(1);
  EXPECT_TRUE(board().PaintedTiles().empty());
  EXPECT_EQ(board().tiles().size(), 15u);
  // TileStatus has one entry a tile, and 0 is a tile with no paint, so the replay starts with
  // nothing carried over.
  EXPECT_EQ(board().TileStatus(), std::vector<int>(15, 0));
}

// A second window on the same data folder painting the same picture: its paints show
// here (counts and completion too); the picture finished or started again there opens
// again here as it is, and what this board still held does not bring the old back.
TEST_F(ProgressTest, AnotherWindowsPaintingOfThePictureShowsHere) {
  enum class There { kPaints, kFinishes, kStartsAgain };
  // Each pass starts its own game and ends it with hw.reset(), so no board or store object carries
  // over to the next case.
  for (There there : {There::kPaints, There::kFinishes, There::kStartsAgain}) {
    SCOPED_TRACE(static_cast<int>(there));
    Start();
    Open("framed", FramedPicture());
    TapTile(1, 1);
    world().SetPaused(true);  // saved
    world().SetPaused(false);
    const size_t mine = tile(1, 1).index(), theirs = tile(2, 1).index();

    // A second store on the same file plays the other window. It loads the digits the pause wrote,
    // with only (1, 1) set.
    PrefStore other(hw->prefs().FilePath());
    other.Load();
    std::optional<BitString> bits = other.GetBits("game_progress_framed");
    ASSERT_TRUE(bits);
    if (there == There::kPaints) {
      bits->Set(theirs, true);
      other.SetBits("game_progress_framed", *bits);
    } else {
      if (there == There::kFinishes) other.SetString("item_status_framed", "complete");
      if (there == There::kStartsAgain) other.DeleteKey("item_status_framed");
      // Finishing and starting again both drop the digits; what tells them apart is whether the
      // status becomes "complete" or goes away.
      other.DeleteKey("game_progress_framed");
    }
    ASSERT_TRUE(other.Save());
    // Starting again takes two saves: the one above stores the deletion, this one a new "painting"
    // status with only (2, 1) set.
    if (there == There::kStartsAgain) {
      BitString fresh(bits->size());
      fresh.Set(theirs, true);
      other.SetString("item_status_framed", "painting");
      other.SetBits("game_progress_framed", fresh);
      ASSERT_TRUE(other.Save());
    }
    TapTile(4, 1);                    // painted here before this window hears of it
    // This save both writes this window's store and takes in what the other one saved; the board's
    // reaction is checked after one more frame.
    ASSERT_TRUE(hw->prefs().Save());  // hears
    hw->Frames(1);

    Board& b = board();
    switch (there) {
      case There::kPaints: {
        EXPECT_TRUE(tile(2, 1).isPainted());
        // The paints are joined: (1, 1) saved earlier, (2, 1) from the other window and (4, 1)
        // tapped here.
        EXPECT_EQ(b.PaintedTiles().size(), 3u);
        // The rest painted there finishes the picture here.
        for (size_t i = 0; i < bits->size(); ++i) bits->Set(i, true);
        // With all 15 bits set the joined progress leaves no tile unpainted, so this board must
        // complete and swap its digits for the "complete" status.
        other.SetBits("game_progress_framed", *bits);
        ASSERT_TRUE(other.Save());
        ASSERT_TRUE(hw->prefs().Save());
        hw->Frames(1);
        EXPECT_TRUE(b.isGameComplete);
        EXPECT_EQ(PlayerPrefs::GetString("item_status_framed"), "complete");
        EXPECT_FALSE(PlayerPrefs::HasKey("game_progress_framed"));
        break;
      }
      case There::kFinishes:
        EXPECT_TRUE(b.isGameComplete);
        EXPECT_TRUE(Log::Contains("was finished in another window"));
        break;
      case There::kStartsAgain:
        EXPECT_FALSE(b.isGameComplete);
        EXPECT_TRUE(tile(2, 1).isPainted());
        EXPECT_FALSE(tile(1, 1).isPainted());
        // Only the other window's (2, 1) counts. The old (1, 1) and the tap on (4, 1), made before
        // the news came, are both dropped.
        EXPECT_EQ(b.PaintedTiles().size(), 1u);
        EXPECT_TRUE(Log::Contains("was started again in another window"));
        break;
    }
    // This window saves once more, which is when paints it still held could get back into the
    // file. The other store's Save then takes in the result.
    world().SetPaused(true);
    ASSERT_TRUE(other.Save());
    const std::optional<BitString> stored = other.GetBits("game_progress_framed");
    if (there == There::kStartsAgain) {
      ASSERT_TRUE(stored);
      EXPECT_FALSE(stored->Get(mine));
      EXPECT_EQ(stored->Count(), 1u);
    } else {
      // The kPaints case ends here too, since its last step finished the picture.
      EXPECT_FALSE(stored);
      EXPECT_EQ(other.GetString("item_status_framed"), "complete");
    }
    hw.reset();
  }
}

TEST_F(ProgressTest, ACompletePictureIsNeverSavedAsPainting) {
  Start();
  Open("whole", MakePicture({"aa", "aa"}));
  for (auto [x, y] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) TapTile(x, y);
  ASSERT_TRUE(board().isGameComplete);
  world().SetPaused(true);
  // Saving is tried by the pause and by a direct call, and neither may turn "complete" back into
  // "painting" or write digits.
  board().SaveProgress();
  EXPECT_EQ(PlayerPrefs::GetString("item_status_whole"), "complete");
  EXPECT_FALSE(PlayerPrefs::HasKey("game_progress_whole"));
  EXPECT_FALSE(hw->platform().dataFolder().Exists("whole.png"));
}

TEST_F(ProgressTest, AnUnsafePictureNameWritesNoFileOutsideTheDataFolder) {
  Start();
  Open("../escape", MakePicture({"ab", "ba"}));
  // (0, 0) comes first in scan order, so its b is number 1, the one selected, and the tap is a
  // paint that gives the pause something to save.
  TapTile(0, 0);
  world().SetPaused(true);
  EXPECT_EQ(PlayerPrefs::GetString("item_status_../escape"), "painting");
  // The name goes into the preference key as it is, but joined to the data folder as a path it
  // would land in the parent folder, where this looks.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(hw->dataDir()).parent_path() / "escape.png"));
}

TEST_F(ProgressTest, ReopeningACompletePictureCentresItAndRefusesPanAndPinch) {
  HeadlessOptions o;
  o.mobile = true;
  Start(o);
  // The stored status alone marks the picture as finished; there are no digits and no tap.
  PlayerPrefs::SetString("item_status_done", "complete");
  auto picture = MakeManyColours(12, 16);  // 12 colours: a palette of two rows
  Open("done", picture);
  Board& b = board();
  EXPECT_TRUE(b.isGameComplete);
  // A finished picture gets no tiles or counts, but its 12 colours are still collected because the
  // palette shows them.
  EXPECT_TRUE(b.tiles().empty());
  EXPECT_TRUE(b.numTiles.empty());
  EXPECT_EQ(b.colors.size(), 12u);
  EXPECT_EQ(controller->completeCount, 1);
  EXPECT_FLOAT_EQ(controller->lastCompleteDelay, 0);
  EXPECT_TRUE(controller->lastCompleteReplay);
  EXPECT_FALSE(screen.dragSurface->activeSelf());
  EXPECT_FALSE(screen.mainCam->enabled());

  // Every palette button checked, no marker.
  hw->Frames(1);
  ASSERT_EQ(screen.bottomButtons->numButtons.size(), 12u);
  for (NumberButton* button : screen.bottomButtons->numButtons) EXPECT_TRUE(button->isComplete);
  EXPECT_FALSE(screen.bottomButtons->selectionTr->gameObject->activeSelf());

  // The finished picture, at 100 pixels a unit, at the world origin.
  ASSERT_TRUE(screen.completeArt->activeSelf());
  EXPECT_EQ(screen.completeArt->GetComponent<SpriteRenderer>()->sprite, GameState::colorImage);
  EXPECT_EQ(screen.completeArt->transform().position(), (Vec3{0, 0, 0}));
  // The 16-pixel height at 100 pixels a unit is 0.16. The largest view size follows as 0.8889 x
  // 0.16, about 0.142.
  EXPECT_FLOAT_EQ(b.boardSize, 0.16f);
  EXPECT_NEAR(b.maxOrthographicSize, 0.8889f * 0.16f, 1e-4f);
  Vec3 c = screen.boardCam->transform().position();
  EXPECT_NEAR(c.x, 0, 1e-6f);
  // The camera sits about 0.012 below the origin, so the picture appears slightly above the middle
  // of the view.
  EXPECT_NEAR(c.y, -0.0734f * 0.16f, 1e-4f);
  EXPECT_FLOAT_EQ(c.z, -10);

  // Neither a drag nor a pinch moves it.
  float size = screen.boardCam->orthographicSize;
  hw->Drag(540, 900, 740, 1100);
  // The fingers go from 100 to 500 pixels apart, a spread that could not be missed if pinching
  // still zoomed.
  hw->TouchDown(0, 500, 900);
  hw->TouchDown(1, 600, 900);
  hw->TouchMove(0, 300, 900);
  hw->TouchMove(1, 800, 900);
  hw->TouchUp(0);
  hw->TouchUp(1);
  EXPECT_EQ(screen.boardCam->transform().position(), c);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, size);
}

}  // namespace
}  // namespace tesserae::testing
