// What a card keeps of a big picture: a copy of at most CardPictures::kMaxSide pixels
// a side (colour, grey and the snapshot of a started painting), all cards' copies
// within one budget, and the whole picture read when the card is opened.
#include "library/card_pictures.h"

#include <gtest/gtest.h>

#include "engine/sprite.h"
#include "engine/ui/image.h"
#include "tests/library/home_fixture.h"

namespace tesserae::testing {
namespace {

constexpr Color32 kRed{220, 40, 40, 255}, kBlue{40, 80, 220, 255};

// `side` pixels a side, blue with its top-left quarter red: a copy that loses or
// flips the picture shows at its corners.
std::shared_ptr<Texture> BigPicture(int side) {
  auto t = Texture::Create(side, side, kBlue);
  for (int y = side / 2; y < side; ++y)
    for (int x = 0; x < side / 2; ++x) t->SetPixel32(x, y, kRed);
  return t;
}

class CardPicturesTest : public HomeTest {
 protected:
  void SetUp() override { config.jsonUrl = server.Url("/catalogue"); }
  void TearDown() override { CardPictures::budgetBytes = CardPictures::kBudgetBytes; }

  nlohmann::json AddBig(const std::string& name, int side) {
    nlohmann::json entry = server.AddPicture(name, {"a"});
    auto color = BigPicture(side);
    server.pictures["c_" + name + ".png"] = ToString(Png(*color));
    server.pictures["g_" + name + ".png"] = ToString(Png(*GrayOf(*color)));
    return entry;
  }
  static void ExpectACopyOfTheBigPicture(const std::shared_ptr<Sprite>& sprite, Color32 topLeft) {
    ASSERT_TRUE(sprite && sprite->texture);
    const Texture& t = *sprite->texture;
    EXPECT_EQ(t.width(), 300);  // 600 in blocks of two
    EXPECT_EQ(t.height(), 300);
    EXPECT_EQ(t.GetPixel32(0, t.height() - 1), topLeft);
    EXPECT_EQ(t.GetPixel32(t.width() - 1, 0), kBlue);
  }

  CatalogueServer server;
};

TEST_F(CardPicturesTest, ACardKeepsCopiesOfABigPictureAndItsSnapshotAndOpensTheWholePicture) {
  server.SetCatalogue({AddBig("big", 600)});
  MakeWorld();
  // Started earlier: the board's snapshot, as large as the picture, red corner painted.
  auto snapshot = Texture::Create(600, 600, {200, 200, 200, 255});
  for (int y = 300; y < 600; ++y)
    for (int x = 0; x < 300; ++x) snapshot->SetPixel32(x, y, kRed);
  for (int y = 0; y < 300; ++y)
    for (int x = 300; x < 600; ++x) snapshot->SetPixel32(x, y, kBlue);
  ASSERT_TRUE(ImageCodec::SavePng(hw->dataDir() + "/big.png", *snapshot));
  PlayerPrefs::SetString("item_status_big", "painting");
  PlayerPrefs::SetString(LibraryItem::kMyWorkKey, "big");
  Build();
  Settle();

  LibraryItem* card = Item("big");
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->loaded());
  ExpectACopyOfTheBigPicture(card->colorImage, kRed);
  ExpectACopyOfTheBigPicture(card->image->sprite, kRed);  // the snapshot's copy
  EXPECT_EQ(card->image->sprite->texture->filterMode, FilterMode::Point);

  controller().OnTabClick(GameController::kMyWorkTab);
  hw->Frames(2);
  std::vector<LibraryItem*> works = ItemsUnder(&scene.home.myWorkGrid->transform());
  ASSERT_EQ(works.size(), 1u);
  ExpectACopyOfTheBigPicture(works[0]->colorImage, kRed);
  ExpectACopyOfTheBigPicture(works[0]->image->sprite, kRed);

  controller().OnTabClick(GameController::kLibraryTab);
  hw->Frames(2);
  Open("big");
  ASSERT_TRUE(GameState::colorImage && GameState::grayImage);
  EXPECT_EQ(GameState::colorImage->texture->GetPixels32(), BigPicture(600)->GetPixels32());
  EXPECT_EQ(GameState::grayImage->texture->width(), 600);
  EXPECT_EQ(board().size, 600);
}

// The copies of every card together are held to the budget: past it, each further
// copy is at most kMinSide a side. Eight copies of a 600² picture would take 11 MB.
TEST_F(CardPicturesTest, AllCardsCopiesStayWithinTheBudget) {
  CardPictures::budgetBytes = 1u << 20;
  std::vector<nlohmann::json> entries;
  for (const char* name : {"p1", "p2", "p3", "p4"}) entries.push_back(AddBig(name, 600));
  server.SetCatalogue(entries);
  Build();
  Settle();
  const uint64_t floor = uint64_t{CardPictures::kMinSide} * CardPictures::kMinSide * 4;
  EXPECT_LE(CardPictures::BytesInUse(), CardPictures::budgetBytes + 8 * floor);
  int small = 0;
  for (const char* name : {"p1", "p2", "p3", "p4"}) {
    LibraryItem* card = Item(name);
    ASSERT_TRUE(card && card->loaded()) << name;
    for (const auto& sprite : {card->colorImage, card->grayImage}) {
      EXPECT_LE(sprite->texture->width(), CardPictures::kMaxSide);
      small += sprite->texture->width() <= CardPictures::kMinSide;
    }
  }
  EXPECT_GT(small, 0);
  Open("p4");  // a card with the smallest copies still opens the whole picture
  EXPECT_EQ(board().size, 600);
}

// A card shown before its files went away says so when tapped, and stays home.
TEST_F(CardPicturesTest, ACardWhoseFilesHaveGoneSaysSoAndStaysHome) {
  server.SetCatalogue({AddBig("big", 600)});
  Build();
  Settle();
  ASSERT_TRUE(Item("big") && Item("big")->loaded());
  std::filesystem::remove(hw->dataDir() + "/colorImage_big.png");
  TapUI(Item("big")->gameObject());
  hw->Frames(1);
  EXPECT_FALSE(controller().IsPaintingShown());
  EXPECT_EQ(ToastShown(), GameController::kPictureUnreadable);
}

}  // namespace
}  // namespace tesserae::testing
