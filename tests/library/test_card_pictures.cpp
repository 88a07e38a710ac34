// What a card keeps of a big picture: a copy of at most CardPictures::kMaxSide pixels
// a side (colour, grey and the snapshot of a started painting), all cards' copies
// within one budget, and the whole picture read when the card is opened.
#include "library/card_pictures.h"

#include <gtest/gtest.h>

#include <thread>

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
  Settle();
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

// Cards of a stored catalogue whose pictures are cached: asked for as the screen comes
// up. Leaving for the board drops the reads not yet made: while away, nothing more
// arrives and nothing more is kept; back home, every card loads.
TEST_F(CardPicturesTest, LeavingTheHomeScreenDropsTheReadsAndTheCardsLoadOnReturn) {
  MakeWorld();
  const std::vector<std::string> names = {"b1", "b2", "b3", "b4", "b5", "b6"};
  nlohmann::json items = nlohmann::json::array();
  for (const std::string& name : names) {
    items.push_back(AddBig(name, 600));
    auto color = BigPicture(600);
    ASSERT_TRUE(ImageCodec::SavePng(hw->dataDir() + "/colorImage_" + name + ".png", *color));
    ASSERT_TRUE(ImageCodec::SavePng(hw->dataDir() + "/grayImage_" + name + ".png", *GrayOf(*color)));
  }
  PlayerPrefs::SetString("library_items", nlohmann::json{{"items", items}}.dump());
  config.jsonUrl.clear();
  Build({{"heart", {"ab", "ab"}, false}});
  Open("heart");
  for (long i = 0; i < 10'000'000 && controller().cardPictures->busy(); ++i) {
    hw->Frames(1);
    std::this_thread::yield();
  }
  ASSERT_FALSE(controller().cardPictures->busy());
  auto kept = [&] {
    uint64_t bytes = 0;
    for (const std::string& name : names)
      if (LibraryItem* card = Item(name))
        for (const auto& sprite : {card->colorImage, card->grayImage})
          if (sprite) bytes += uint64_t(sprite->texture->width()) * uint64_t(sprite->texture->height()) * 4;
    return bytes;
  };
  const uint64_t away = kept();
  hw->Frames(5);
  EXPECT_EQ(kept(), away);
  EXPECT_EQ(CardPictures::BytesInUse(), away);

  Back();
  Settle();
  EXPECT_EQ(server.pictureHits.size(), 0u);  // all from the cache
  for (const std::string& name : names) {
    LibraryItem* card = Item(name);
    ASSERT_TRUE(card && card->loaded()) << name;
    ExpectACopyOfTheBigPicture(card->colorImage, kRed);
    EXPECT_EQ(card->image->sprite, card->grayImage);
  }
}

// A started painting's card shows its snapshot's copy once it arrives, read again at
// each refresh; a snapshot that does not read shows the untouched look, never an older
// snapshot.
TEST_F(CardPicturesTest, AStartedCardShowsItsSnapshotAsItIsNowOrTheGreyPicture) {
  server.SetCatalogue({AddBig("big", 600)});
  MakeWorld();
  const std::string snapshotPath = hw->dataDir() + "/big.png";
  std::ofstream(snapshotPath) << "not a picture";
  PlayerPrefs::SetString("item_status_big", "painting");
  Build();
  Settle();
  LibraryItem* card = Item("big");
  ASSERT_TRUE(card && card->loaded());
  EXPECT_EQ(card->image->sprite, card->grayImage);
  EXPECT_TRUE(Log::Contains("Couldn't load cached picture big.png"));

  auto snapshot = BigPicture(600);
  for (int y = 0; y < 600; ++y)  // a painted column: a block of the copy wide
    for (int x : {598, 599}) snapshot->SetPixel32(x, y, kRed);
  ASSERT_TRUE(ImageCodec::SavePng(snapshotPath, *snapshot));
  controller().RefreshCards("big");
  Settle();
  ASSERT_NE(card->image->sprite, card->grayImage);
  EXPECT_EQ(card->image->sprite->texture->GetPixel32(299, 0), kRed);

  std::ofstream(snapshotPath, std::ios::trunc) << "damaged since";
  controller().RefreshCards("big");
  Settle();
  EXPECT_EQ(card->image->sprite, card->grayImage);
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

// The reader itself, with and without a worker thread: pictures too big to read on a
// frame, each of its own colour.
class CardReaderTest : public ::testing::TestWithParam<bool> {
 protected:
  CardReaderTest() : dir(MakeTempDir("tesserae-cards")) { Log::ClearCaptured(); }
  ~CardReaderTest() override {
    CardPictures::budgetBytes = CardPictures::kBudgetBytes;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static Color32 ColourOf(int i) { return {static_cast<uint8_t>(20 * i), 90, static_cast<uint8_t>(250 - 20 * i), 255}; }
  // 600 x 500 of the colour, a red top-left corner; more pixels than are read at once.
  std::string Write(int i, int width = 600, int height = 500) {
    auto t = Texture::Create(width, height, ColourOf(i));
    for (int y = height - 50; y < height; ++y)
      for (int x = 0; x < 60; ++x) t->SetPixel32(x, y, kRed);
    const std::string path = dir + "/p" + std::to_string(i) + ".png";
    EXPECT_TRUE(ImageCodec::SavePng(path, *t));
    return path;
  }
  // Polls as frames would until the reader is idle; the poll at which each answer came.
  std::vector<int> PollUntilIdle(CardPictures::Reader& reader,
                                 const std::vector<std::shared_ptr<CUtils::PictureReader::Answer>>& answers) {
    std::vector<int> came(answers.size(), -1);
    for (int poll = 0; poll < 10'000'000 && reader.busy(); ++poll) {
      reader.Poll();
      for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i] && answers[i]->done && came[i] < 0) came[i] = poll;
      EXPECT_LE(CardPictures::BytesInUse(), CardPictures::budgetBytes + answers.size() * kFloor);
      std::this_thread::yield();
    }
    return came;
  }
  static constexpr uint64_t kFloor = uint64_t{CardPictures::kMinSide} * CardPictures::kMinSide * 4;
  std::string dir;
};

// Each answer holds its own picture's copy, as the frame's own read makes it, and they
// come in the order asked; a dropped read is never answered nor counted; a small
// picture is answered at once, a damaged file with its reason.
TEST_P(CardReaderTest, ManyReadsComeInOrderEachWithItsOwnPicture) {
  CardPictures::Reader reader(true, GetParam());
  std::vector<std::string> paths;
  std::vector<std::shared_ptr<CUtils::PictureReader::Answer>> answers;
  for (int i = 0; i < 12; ++i) {
    paths.push_back(Write(i));
    answers.push_back(reader.ReadFile(paths.back()));
    EXPECT_FALSE(answers.back()->done);
  }
  answers[3].reset(), answers[7].reset();
  const std::string damaged = dir + "/damaged.png";
  std::ofstream(damaged) << "not a picture at all";
  answers.push_back(reader.ReadFile(damaged));
  auto small = reader.ReadFile(Write(20, 200, 200));
  EXPECT_TRUE(small->done);
  ASSERT_TRUE(small->image);
  EXPECT_EQ(small->image.texture->width(), 200);

  const std::vector<int> came = PollUntilIdle(reader, answers);
  uint64_t bytes = small->image.texture->width() * small->image.texture->height() * 4;
  for (size_t i = 0; i < 12; ++i) {
    if (!answers[i]) continue;
    ASSERT_TRUE(answers[i]->done && answers[i]->image) << i;
    const Texture& copy = *answers[i]->image.texture;
    ImageResult frames = ImageCodec::LoadThumbnail(paths[i], CardPictures::kMaxSide);
    ASSERT_TRUE(frames);
    EXPECT_EQ(copy.width(), 300);
    EXPECT_EQ(copy.height(), 250);
    EXPECT_EQ(copy.GetPixels32(), frames.texture->GetPixels32()) << i;
    EXPECT_EQ(copy.GetPixel32(copy.width() - 1, 0), ColourOf(static_cast<int>(i)));
    EXPECT_EQ(copy.GetPixel32(0, copy.height() - 1), kRed);
    if (i > 0 && answers[i - 1]) {
      EXPECT_GE(came[i], came[i - 1]);
    }
    bytes += uint64_t(copy.width()) * uint64_t(copy.height()) * 4;
  }
  EXPECT_TRUE(answers.back()->done);
  EXPECT_FALSE(answers.back()->image);
  EXPECT_FALSE(answers.back()->image.error.empty());
  EXPECT_EQ(CardPictures::BytesInUse(), bytes);
  answers.clear();
  small.reset();
  EXPECT_EQ(CardPictures::BytesInUse(), 0u);
}

// Under a lowered budget many copies made in one batch still keep to it, at every poll.
TEST_P(CardReaderTest, TheCopiesKeepToTheBudgetWhileTheyArrive) {
  CardPictures::budgetBytes = 1u << 20;
  CardPictures::Reader reader(true, GetParam());
  std::vector<std::shared_ptr<CUtils::PictureReader::Answer>> answers;
  for (int i = 0; i < 10; ++i) answers.push_back(reader.ReadFile(Write(i)));
  PollUntilIdle(reader, answers);
  int smallest = 0;
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer->done && answer->image);
    smallest += answer->image.texture->width() <= CardPictures::kMinSide;
  }
  EXPECT_GT(smallest, 0);
  EXPECT_LE(CardPictures::BytesInUse(), CardPictures::budgetBytes + answers.size() * kFloor);
}

// Dropped while its worker reads: nothing is answered, and what was made is let go.
TEST_P(CardReaderTest, DroppedWhileReadingAnswersNothingAndKeepsNothing) {
  CardPictures::Reader reader(true, GetParam());
  std::vector<std::shared_ptr<CUtils::PictureReader::Answer>> answers;
  for (int i = 0; i < 6; ++i) answers.push_back(reader.ReadFile(Write(i)));
  reader.Poll();  // the first batch starts
  reader.DropAll();
  EXPECT_FALSE(reader.busy());
  for (int i = 0; i < 10'000'000 && CardPictures::BytesInUse() > 0; ++i) {
    reader.Poll();  // lets the dropped batch go once its step is over
    std::this_thread::yield();
  }
  EXPECT_EQ(CardPictures::BytesInUse(), 0u);
  for (const auto& answer : answers) EXPECT_FALSE(answer->done);
}

INSTANTIATE_TEST_SUITE_P(Threads, CardReaderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Worker" : "Frames"; });

}  // namespace
}  // namespace tesserae::testing
