// The library item: the picture it shows for each status, its size, the lock badge
// and the rewarded-video unlock, taps before the pictures have come, and the marking
// operations.
#include <gtest/gtest.h>

#include <filesystem>

#include "ads/admob_controller.h"
#include "ads/simulated_ad_network.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "services/cutils.h"
#include "tests/library/home_fixture.h"

namespace tesserae::testing {
namespace {

using Names = std::vector<std::string>;

TEST_F(HomeTest, EachStatusShowsItsPicture) {
  // The world is made first so that the snapshot and the stored statuses are in place before Build
  // creates the items that read them.
  MakeWorld();
  // A snapshot of "heart" with one painted pixel, as the board writes it.
  auto snapshot = Texture::Create(2, 2, {200, 200, 200, 255});
  snapshot->SetPixel32(0, 0, {220, 40, 40, 255});
  ASSERT_TRUE(ImageCodec::SavePng(hw->dataDir() + "/heart.png", *snapshot));
  PlayerPrefs::SetString("item_status_heart", "painting");
  PlayerPrefs::SetString("item_status_sun", "complete");
  PlayerPrefs::SetString("item_status_leaf", "painting");  // its snapshot is missing
  Build();

  LibraryItem* heart = Item("heart");
  EXPECT_EQ(heart->itemStatus, "painting");
  ASSERT_TRUE(heart->image->sprite);
  // The sprite must be neither of the catalogue's two pictures. The pixel comparison below then
  // shows that it came from the saved file, which works because PNG is lossless.
  EXPECT_NE(heart->image->sprite, heart->grayImage);
  EXPECT_NE(heart->image->sprite, heart->colorImage);
  EXPECT_EQ(heart->image->sprite->texture->GetPixels32(), snapshot->GetPixels32());
  EXPECT_EQ(heart->image->sprite->texture->filterMode, FilterMode::Point);

  EXPECT_EQ(Item("sun")->itemStatus, "complete");
  EXPECT_TRUE(ShowsSprite(Item("sun"), Item("sun")->colorImage));
  // A missing snapshot changes only what is shown: the status stays "painting" while the picture
  // falls back to the gray one.
  EXPECT_EQ(Item("leaf")->itemStatus, "painting");
  EXPECT_TRUE(ShowsSprite(Item("leaf"), Item("leaf")->grayImage));

  PlayerPrefs::DeleteKey("item_status_sun");
  // Coming back to the home screen refreshes every shown item.
  scene.home.canvas->SetActive(false);
  scene.home.canvas->SetActive(true);
  // A deleted key reads as "none", which shows the gray picture again.
  EXPECT_EQ(Item("sun")->itemStatus, "none");
  EXPECT_TRUE(ShowsSprite(Item("sun"), Item("sun")->grayImage));
}

TEST_F(HomeTest, ThePictureTakesNineTenthsOfTheCell) {
  Build();
  // Nine tenths of 346.67 is 312.0, the side expected of each picture below.
  EXPECT_NEAR(controller().cellSize, 346.67f, 0.01f);
  for (LibraryItem* item : Library()) {
    EXPECT_NEAR(item->image->transform().rect().width, 312, 0.01f);
    EXPECT_NEAR(item->image->transform().rect().height, 312, 0.01f);
  }
}

TEST_F(HomeTest, ALockedPictureWithNoVideoLoadedSaysSoAndStaysLocked) {
  Build();
  LibraryItem* sun = Item("sun");
  EXPECT_TRUE(sun->videoToUnlock);
  EXPECT_TRUE(sun->adLocked->activeSelf());
  EXPECT_FALSE(Item("heart")->adLocked->activeSelf());

  TapUI(sun->gameObject());
  hw->Frames(2);
  EXPECT_EQ(ToastShown(), "Ad is not available at the moment");
  EXPECT_TRUE(controller().IsHomeShown());
  EXPECT_FALSE(controller().IsPaintingShown());
  EXPECT_TRUE(sun->videoToUnlock);
  // The tap must leave no item waiting for a reward, since no video was shown. No unlock key may
  // be stored either, or the picture would be open in the next run.
  EXPECT_EQ(GameState::itemWatchingAd, nullptr);
  EXPECT_FALSE(PlayerPrefs::HasKey("adUnlocked_sun"));
}

TEST_F(HomeTest, AnUnlockedPictureIsNoLongerLockedInLaterRuns) {
  MakeWorld();
  // The stored key, "adUnlocked_" followed by the item's name, overrides the lock set by the
  // catalogue. It is written before Build because the items take their lock state when they are
  // built.
  CUtils::SetBool("adUnlocked_sun", true);
  Build();
  EXPECT_FALSE(Item("sun")->videoToUnlock);
  EXPECT_FALSE(Item("sun")->adLocked->activeSelf());
  Open("sun");
  EXPECT_EQ(GameState::libraryItemName, "sun");
}

TEST_F(HomeTest, WatchingTheVideoUnlocksThePictureAndOpensIt) {
  config.ads.enabled = true;
  config.ads.loadLatency = 0.2f;
  Build();
  hw->Seconds(1);  // the first rewarded video loads
  ASSERT_TRUE(AdmobController::IsRewardedAdAvailable());
  LibraryItem* sun = Item("sun");
  TapUI(sun->gameObject());
  // The tap records which item is to get the reward. The hand-over later unlocks that item, stores
  // the key, clears this pointer and opens the picture, all of which is checked below.
  EXPECT_EQ(GameState::itemWatchingAd, sun);
  auto* network = world().FindObjectOfType<SimulatedAdNetwork>();
  ASSERT_EQ(network->showing(), SimulatedAdNetwork::FullScreen::Rewarded);

  hw->Seconds(2.5);  // the video's countdown, then the hand-over a frame later
  EXPECT_FALSE(sun->videoToUnlock);
  EXPECT_FALSE(sun->adLocked->activeSelf());
  EXPECT_TRUE(CUtils::GetBool("adUnlocked_sun"));
  EXPECT_EQ(GameState::itemWatchingAd, nullptr);
  EXPECT_TRUE(controller().IsPaintingShown());
  EXPECT_EQ(GameState::libraryItemName, "sun");
  EXPECT_EQ(board().size, 2);
}

TEST_F(HomeTest, EveryVideoWatchedInARunUnlocksItsOwnPicture) {
  config.ads.enabled = true;
  config.ads.loadLatency = 0.2f;
  config.adPeriod = config.adPeriodLovin = 100000;  // no interstitial in the way
  Build({{"a", {"ab"}, false}, {"sun", {"ab"}, true}, {"moon", {"ba"}, true}});
  auto* network = world().FindObjectOfType<SimulatedAdNetwork>();
  // Taps a locked item and either closes its video at once or lets the countdown finish first.
  // Both paths close the video, so the time watched is what decides the reward. A failed ASSERT
  // leaves only this lambda, and the test body carries on after it.
  auto watch = [&](const std::string& name, bool toTheEnd) {
    // Each call waits again, since a shown video is used up and the next needs its 0.2 seconds to
    // load.
    hw->Seconds(1);
    ASSERT_TRUE(AdmobController::IsRewardedAdAvailable()) << name;
    TapUI(Item(name)->gameObject());
    ASSERT_EQ(network->showing(), SimulatedAdNetwork::FullScreen::Rewarded) << name;
    if (!toTheEnd) {
      network->CloseFullScreen();
      return;
    }
    hw->Seconds(2.5);
    network->CloseFullScreen();
    hw->Frames(1);
  };
  watch("sun", false);  // closed early: nothing
  EXPECT_TRUE(Item("sun")->videoToUnlock);
  // The same item is tried again after the early close, so an abandoned video must not block a
  // later one.
  watch("sun", true);
  EXPECT_FALSE(Item("sun")->videoToUnlock);
  ASSERT_TRUE(controller().IsPaintingShown());
  // The unlocked picture opened by itself, so the home screen has to come back before "moon" can
  // be tapped.
  Back();
  watch("moon", true);
  EXPECT_FALSE(Item("moon")->videoToUnlock);
  EXPECT_EQ(GameState::libraryItemName, "moon");
}

TEST_F(HomeTest, AnItemGoneBeforeItsVideoEndsIsNotHandedTheReward) {
  Build();
  PlayerPrefs::SetString("mywork_items", "leaf");
  controller().OnTabClick(1);
  hw->Frames(1);
  // The pointer is set by hand because only its fate on destruction matters, not a real video.
  // Index 0 is "leaf", the one name in the stored list.
  GameState::itemWatchingAd = ItemsUnder(&scene.home.myWorkGrid->transform())[0];
  controller().OnTabClick(1);  // rebuilt: the old item is destroyed at once
  // If the pointer still named the destroyed item, a reward arriving later would go to an object
  // that no longer exists.
  EXPECT_EQ(GameState::itemWatchingAd, nullptr);
}

TEST_F(HomeTest, AnItemWhosePicturesHaveNotArrivedIgnoresTapsWithAToast) {
  CatalogueServer server;
  nlohmann::json fox = server.AddPicture("fox", {"ab"});
  // Only the gray picture is taken off the server, and that alone is enough to keep loaded()
  // false.
  server.pictures.erase("g_fox.png");
  MakeWorld();
  // A stored entry sits in the grid from the start, pictures or not.
  PlayerPrefs::SetString("library_items", nlohmann::json{{"items", nlohmann::json::array({fox})}}.dump());
  Build();
  Settle();
  LibraryItem* item = Library()[0];
  ASSERT_EQ(item->itemName, "fox");
  ASSERT_FALSE(item->loaded());
  TapUI(item->gameObject());
  hw->Frames(2);
  EXPECT_EQ(ToastShown(), "Picture is still loading");
  EXPECT_TRUE(controller().IsHomeShown());
  // The name stays empty, so the tap was turned away before any picture was chosen.
  EXPECT_EQ(GameState::libraryItemName, "");
}

TEST_F(HomeTest, MarkingPaintedAndUnpaintedWritesTheStatusAndTheWorksList) {
  Build();
  LibraryItem* heart = Item("heart");
  // Another name is already in the list, so the test shows that marking appends after it and that
  // unmarking leaves it alone.
  PlayerPrefs::SetString("mywork_items", "leaf");
  heart->MarkPainted();
  // The second call must change nothing: a plain append would give "leaf|heart|heart".
  heart->MarkPainted();
  EXPECT_EQ(PlayerPrefs::GetString("item_status_heart"), "complete");
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "leaf|heart");
  EXPECT_TRUE(ShowsSprite(heart, heart->colorImage));

  heart->MarkUnPainted();
  // Unmarking removes the key instead of storing "none", so the item looks as if it had never been
  // touched.
  EXPECT_FALSE(PlayerPrefs::HasKey("item_status_heart"));
  EXPECT_EQ(PlayerPrefs::GetString("mywork_items"), "leaf");
  EXPECT_TRUE(ShowsSprite(heart, heart->grayImage));
}

}  // namespace
}  // namespace tesserae::testing
