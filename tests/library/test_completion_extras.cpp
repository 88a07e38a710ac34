// The completion dialog's exports are made beside the game: the bar shows while the
// frames go on, the file is saved once made, Cancel drops the work before anything is
// saved, and a failure says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/desktop_share_sheet.h"
#include "engine/file_io.h"
#include "engine/ui/image.h"
#include "library/completion_extras.h"
#include "services/export_progress.h"
#include "tests/library/home_fixture.h"
#include "tests/support/gated_job.h"

namespace tesserae::testing {
namespace {

// Gives each test a desktop share sheet that saves into a folder inside the test's own data
// folder, so that saved files can be counted. The world is built first because the sheet takes it.
// The sheet belongs to the fixture and the service holds only a raw pointer, so TearDown clears
// the pointer before the sheet is destroyed.
class CompletionExtrasTest : public HomeTest {
 protected:
  void SetUp() override {
    Build();
    share = std::make_unique<DesktopShareSheet>(world());
    share->picturesFolder = hw->dataDir() + "/shared";
    world().services.shareSheet = share.get();
  }
  void TearDown() override { world().services.shareSheet = nullptr; }

  // The heart finished, its completion dialog up.
  void Finish() {
    Open("heart");
    PaintAll();
    hw->Seconds(2);
    ASSERT_TRUE(scene.home.completeDialog->activeInHierarchy());
  }
  GameObject* Named(const std::string& name) { return world().Find(name); }
  ExportProgress& progress() { return *ExportProgress::instance; }
  // A folder that was never made sets `ec` and gives the end iterator, so the count is 0 instead
  // of an exception. Names are not filtered, so a temporary or half-written file counts too.
  size_t SharedFiles() {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(share->picturesFolder, ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
      ++n;
    return n;
  }

  std::unique_ptr<DesktopShareSheet> share;
};

TEST_F(CompletionExtrasTest, EachExportRunsBesideTheFramesWithItsBarThenSaves) {
  Finish();
  struct Case {
    const char* button;
    const char* stem;
    const char* extension;
    std::string magic;
  };
  const Case cases[] = {{"ShareGifButton", "heart-timelapse-", ".gif", "GIF89a"},
                        {"SharePngButton", "heart-", ".png", "\x89PNG"},
                        {"PrintSheetButton", "heart-sheet-", ".pdf", "%PDF-1.4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    share->ShareFile("reset.txt", std::vector<uint8_t>{1});  // lastSavedPath names the next file only
    TapUI(Named(c.button));
    // The result comes back through the frame loop, never inside the tap's frame.
    ASSERT_TRUE(progress().panel->activeSelf());
    EXPECT_TRUE(share->lastSavedPath().find(c.extension) == std::string::npos);
    const long before = world().time.frameCount;
    long framesWithBar = 0;
    // The yield gives a worker time to run. The limit on frames ends a job that never finishes,
    // and the panel check after the loop then fails instead of the test hanging.
    for (long i = 0; i < 10'000'000 && progress().runner().busy(); ++i) {
      hw->Frames(1);
      framesWithBar += progress().panel->activeSelf();
      std::this_thread::yield();
    }
    EXPECT_GE(framesWithBar, 1) << "a frame drawn while the export was at work";
    EXPECT_GT(world().time.frameCount, before);
    EXPECT_FALSE(progress().panel->activeSelf());
    const std::string path = share->lastSavedPath();
    // The stem "heart-" also begins the other two names, so it takes the extension check below to
    // tell the picture from the timelapse and the sheet.
    EXPECT_NE(path.find("/shared/" + std::string(c.stem)), std::string::npos) << path;
    EXPECT_EQ(std::filesystem::path(path).extension(), c.extension);
    std::string error;
    auto bytes = FileIo::ReadAll(path, 1 << 26, error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + static_cast<long>(c.magic.size())), c.magic);
  }
}

TEST_F(CompletionExtrasTest, TheGameStepsWhileAJobWorksAndCancelSavesNothing) {
  auto gate = std::make_shared<Gate>();
  World& w = world();
  // The closed gate holds the job, and its callback is the one thing here that would save a file.
  // If Cancel let the callback run, held.gif would be counted at the end.
  ExportProgress::Run(std::make_unique<GatedJob>(gate, 3, false, [&w] {
    CompletionExtras::ShareBytes(w, "held.gif", std::vector<uint8_t>{'G', 'I', 'F'});
  }));
  const long before = w.time.frameCount;
  hw->Frames(30);
  EXPECT_EQ(w.time.frameCount, before + 30) << "no frame waits on the job";
  ASSERT_TRUE(progress().panel->activeInHierarchy());
  EXPECT_EQ(progress().label->text, "Making the test");
  EXPECT_EQ(progress().fill->anchorMax.x, 0);
  TapUI(Named("ExportCancelButton"));
  EXPECT_FALSE(progress().panel->activeSelf());
  // Opened only after Cancel: a job that was still alive would now have 30 frames in which to
  // finish and save.
  gate->Open();
  hw->Frames(30);
  EXPECT_EQ(gate->finished, 0);
  EXPECT_EQ(SharedFiles(), 0u) << "nothing saved, not even in part";
}

TEST_F(CompletionExtrasTest, ACancelledExportLeavesNoFileWhereverTheWorkerGot) {
  Finish();
  for (const char* button : {"ShareGifButton", "SharePngButton", "PrintSheetButton"}) {
    SCOPED_TRACE(button);
    TapUI(Named(button));
    progress().Cancel();  // the worker may be anywhere by now, done included
    // Waits on draining() and not on busy(), since files counted while cancelled work is still
    // winding down could miss a late write.
    for (long i = 0; i < 10'000'000 && progress().runner().draining() > 0; ++i) {
      hw->Frames(1);
      std::this_thread::yield();
    }
    EXPECT_FALSE(progress().panel->activeSelf());
    EXPECT_EQ(SharedFiles(), 0u) << "no file, whole, partial or temporary";
  }
}

TEST_F(CompletionExtrasTest, AFailedExportOrAnUnwritableFolderGivesAToast) {
  // With the gate open from the start nothing holds the job, so it runs straight to the failure
  // asked for by `true`.
  auto gate = std::make_shared<Gate>();
  gate->Open();
  ExportProgress::Run(std::make_unique<GatedJob>(gate, 2, true));
  for (long i = 0; i < 10'000'000 && progress().runner().busy(); ++i) {
    hw->Frames(1);
    std::this_thread::yield();
  }
  hw->Frames(2);
  EXPECT_EQ(ToastShown(), "Couldn't make the picture");
  // Time for the first toast to go, so that the next message is not held behind it in the queue.
  hw->Seconds(5);

  // Neither the pictures folder (under a file) nor the data folder takes the sheet.
  Finish();
  // No folder can be made beneath a plain file, whatever rights the user running the test has.
  const std::string file = hw->dataDir() + "/plain-file";
  std::ofstream(file) << "x";
  share->picturesFolder = file + "/shared";
  DataFolder* data = world().services.dataFolder;
  world().services.dataFolder = nullptr;
  TapUI(Named("PrintSheetButton"));
  for (long i = 0; i < 10'000'000 && progress().runner().busy(); ++i) {
    hw->Frames(1);
    std::this_thread::yield();
  }
  // Put back only once the export is over: the save is made from the frame loop, not in the tap,
  // and would otherwise find the data folder again.
  world().services.dataFolder = data;
  hw->Frames(2);
  EXPECT_EQ(ToastShown(), "Couldn't save the picture");
  EXPECT_TRUE(share->lastSavedPath().empty());
}

}  // namespace
}  // namespace tesserae::testing
