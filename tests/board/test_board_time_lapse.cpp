// The board records each correct paint for the time-lapse: in order, across a pause,
// leaving and a restart; a replay clears it; a damaged file or an old store without
// one opens the picture as before.
#include <gtest/gtest.h>

#include "board/time_lapse_recording.h"
#include "engine/data_folder.h"
#include "engine/player_prefs.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

class BoardTimeLapseTest : public BoardTest {
 protected:
  // 3 x 3 of one colour, the middle pixel a second one.
  std::shared_ptr<Texture> Picture() {
    return MakePicture({
        "aaa",
        "aba",
        "aaa",
    });
  }
  std::vector<uint32_t> Recorded(const std::string& name) {
    return TimeLapseRecording::Load(hw->platform().dataFolder(), name, static_cast<uint32_t>(9));
  }
  uint32_t Index(int x, int y) { return static_cast<uint32_t>(tile(x, y).index()); }
  // The app quits and starts again on the same data folder, with a fresh screen.
  void Restart() {
    hw->Restart();
    BuildAudio(world());
    controller = world().CreateObject("GameController")->AddComponent<GameController>();
    screen = BuildPaintingScreen(world());
  }
};

TEST_F(BoardTimeLapseTest, PaintsAreRecordedInOrderAcrossPauseLeaveAndRestart) {
  Open("lapse", Picture());
  std::vector<uint32_t> order;
  auto paint = [&](int x, int y) {
    TapTile(x, y);
    ASSERT_TRUE(tile(x, y).isPainted()) << x << ", " << y;
    order.push_back(Index(x, y));
  };
  paint(2, 2);
  paint(0, 0);
  EXPECT_TRUE(Recorded("lapse").empty());  // nothing flushed before progress is saved
  world().SetPaused(true);
  world().SetPaused(false);
  EXPECT_EQ(Recorded("lapse"), order);
  paint(1, 0);
  Leave();
  EXPECT_EQ(Recorded("lapse"), order);

  Restart();
  Open("lapse", Picture());
  ASSERT_EQ(board().PaintedCount(), 3u);
  EXPECT_EQ(board().timeLapse.paints(), order);
  for (auto [x, y] : {std::pair{0, 1}, {0, 2}, {1, 2}, {2, 1}, {2, 0}}) paint(x, y);
  SelectNumber(2);
  paint(1, 1);
  ASSERT_TRUE(board().isGameComplete);
  // Finishing flushes the last paints, with no save of progress to follow.
  EXPECT_EQ(Recorded("lapse"), order);
  EXPECT_EQ(order.size(), 9u);
}

TEST_F(BoardTimeLapseTest, AnErrorIsNotRecordedAndReplayClearsTheRecording) {
  Open("again", Picture());
  TapTile(1, 1);  // number 1 selected, the tile is number 2: an error
  ASSERT_TRUE(tile(1, 1).isErrored());
  TapTile(0, 0);
  EXPECT_EQ(board().timeLapse.paints(), std::vector<uint32_t>{Index(0, 0)});
  board().SaveProgress();
  ASSERT_TRUE(hw->platform().dataFolder().Exists("again.timelapse"));
  board().DeleteProgress();
  EXPECT_FALSE(hw->platform().dataFolder().Exists("again.timelapse"));
}

TEST_F(BoardTimeLapseTest, AnOldStoreOrADamagedFileOpensThePictureAsBefore) {
  Start();
  // Progress saved by a game without recordings: two tiles painted, no file.
  PlayerPrefs::SetString("item_status_old", "painting");
  PlayerPrefs::SetString("game_progress_old", "110000000");
  Open("old", Picture());
  EXPECT_EQ(board().PaintedCount(), 2u);
  EXPECT_TRUE(board().timeLapse.paints().empty());
  EXPECT_FALSE(Log::Contains("Time-lapse"));
  Leave();

  ASSERT_TRUE(hw->platform().dataFolder().WriteFile("old.timelapse", std::string("TLPS\x01garbage", 12)));
  Open("old", Picture());
  EXPECT_EQ(board().PaintedCount(), 2u);
  EXPECT_TRUE(Log::Contains("Time-lapse: ignoring old.timelapse"));
  TapTile(0, 2);
  board().SaveProgress();
  EXPECT_EQ(Recorded("old"), std::vector<uint32_t>{Index(0, 2)});
}

}  // namespace
}  // namespace tesserae::testing
