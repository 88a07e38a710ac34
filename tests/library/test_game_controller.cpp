// The home controller: start-up, grid layout, the catalogue and its storage, the
// music rotation, and the tabs with their rebuilt grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/dump.h"
#include "audio/music.h"
#include "engine/file_picker.h"
#include "engine/ui/image.h"
#include "library/footer_button.h"
#include "tests/library/home_fixture.h"
#include "tests/support/crc32.h"
#include "tests/support/test_names.h"

namespace tesserae::testing {
namespace {

using Names = std::vector<std::string>;

// ------------------------------------------------------------------ grid layout

TEST(GridLayout, ColumnsFollowTheCanvasWidthWithAMinimumOfTwo) {
  // The table fits the width divided by 450, rounded up, and never below 2: 900 gives 2, 901 gives
  // 3, 1351 gives 4 and 2700 exactly 6. The pairs on either side of 900 and 1350 pin the steps.
  const std::vector<std::pair<float, int>> cases = {{0, 2},    {400, 2},  {720, 2},  {900, 2}, {901, 3},
                                                    {1080, 3}, {1350, 3}, {1351, 4}, {2700, 6}};
  for (auto [width, columns] : cases) EXPECT_EQ(GameController::ColumnsFor(width), columns) << width;
  // Three columns have two gaps between them: (1080 - 2 * 20) / 3 = 346.67.
  EXPECT_NEAR(GameController::CellSizeFor(1080, 20), 346.67f, 0.01f);
  EXPECT_FLOAT_EQ(GameController::CellSizeFor(400, 20), 190);  // padding is not subtracted
}

// HomeTest already brings in gtest's Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class GridLayoutOfScene : public HomeTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(GridLayoutOfScene, TheThreeGridsGetTheColumnsOfTheCanvasWidth) {
  auto [width, columns] = GetParam();
  HeadlessOptions o;
  o.width = width;  // the canvas matches the height, so its width is the screen's
  MakeWorld(o);
  Build();
  EXPECT_FLOAT_EQ(controller().canvasTr->rect().width, static_cast<float>(width));
  // Only the gaps between columns are taken off the width. At 1351 the four columns leave (1351 -
  // 60) / 4 = 322.75 for a cell.
  const float cell = (width - 20.0f * (columns - 1)) / columns;
  EXPECT_NEAR(controller().cellSize, cell, 1e-3f);
  for (GridLayoutGroup* g : {scene.home.libraryGrid, scene.home.myWorkGrid, scene.home.createGrid}) {
    EXPECT_EQ(g->constraint, GridLayoutGroup::Constraint::FixedColumnCount);
    EXPECT_EQ(g->constraintCount, columns);
    EXPECT_NEAR(g->cellSize.x, cell, 1e-3f);
    EXPECT_NEAR(g->cellSize.y, cell, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, GridLayoutOfScene,
                         ::testing::Values(std::pair{400, 2}, std::pair{1080, 3}, std::pair{1351, 4}),
                         [](const auto& info) {
                           // Gives names such as Width400_Columns2. A gtest parameter name must be
                           // unique and hold only letters, digits and underscores.
                           return "Width" + std::to_string(info.param.first) + "_Columns" +
                                  std::to_string(info.param.second);
                         });

// ------------------------------------------------------------------ start-up

TEST_F(HomeTest, StartUpShowsTheLibraryTabWithTheBuiltInPicturesInOrder) {
  Build();
  EXPECT_EQ(controller().currentTab, 0);
  EXPECT_TRUE(scene.home.tabContents[0]->activeSelf());
  EXPECT_FALSE(scene.home.tabContents[1]->activeSelf());
  EXPECT_FALSE(scene.home.tabContents[2]->activeSelf());
  EXPECT_EQ(NamesOf(Library()), (Names{"heart", "sun", "leaf"}));
  EXPECT_EQ(controller().allItems, (Names{"heart", "sun", "leaf"}));
  EXPECT_FALSE(Item("heart")->videoToUnlock);
  EXPECT_TRUE(Item("sun")->videoToUnlock);
  EXPECT_EQ(world().time.targetFrameRate, 60);
}

TEST_F(HomeTest, LockFlagsShorterThanThePicturesLeaveTheRestUnlocked) {
  // Both pictures ask to be locked, and no frame runs yet, so the flags can still be cut to one
  // before the controller's start-up reads them. "b" then has no flag at all, which must read as
  // unlocked.
  Build({{"a", {"ab"}, true}, {"b", {"ab"}, true}}, /*run=*/false);
  controller().videoToUnlocks.resize(1);
  hw->Frames(1);
  EXPECT_TRUE(Item("a")->videoToUnlock);
  EXPECT_FALSE(Item("b")->videoToUnlock);
}

TEST_F(HomeTest, ABuiltInPictureWhoseFilesDoNotLoadIsLeftOutAndNotRecorded) {
  MakeWorld();
  WriteBuiltIns(picturesDir, DefaultBuiltIns());
  // Only the grey half goes; the colour file still loads. A built-in picture needs both.
  std::filesystem::remove(picturesDir + "/grayImage_sun.png");
  GameSceneOptions o;
  o.config = config;
  o.picturesFolder = picturesDir;
  // Build() would write the files again.
  scene = BuildGameScene(world(), o);
  hw->Frames(1);
  EXPECT_EQ(NamesOf(Library()), (Names{"heart", "leaf"}));
  EXPECT_EQ(controller().allItems, (Names{"heart", "leaf"}));
  EXPECT_TRUE(Log::Contains("Built-in picture sun"));
}

TEST_F(HomeTest, AMissingManifestStartsAnEmptyLibraryAndSaysSo) {
  MakeWorld();
  GameSceneOptions o;
  o.config = config;
  o.picturesFolder = picturesDir + "/nowhere";
  scene = BuildGameScene(world(), o);
  hw->Frames(1);
  EXPECT_TRUE(Library().empty());
  EXPECT_TRUE(Log::Contains("Built-in pictures: cannot read"));
}

// The stored catalogue of an earlier run, with its pictures already cached.
class StoredCatalogueTest : public HomeTest {
 protected:
  // Makes the world first, because the data folder and the prefs belong to it, so a test must
  // change the config before Build() and not before this call. A name given twice is stored twice,
  // with its files simply written again.
  void Store(const Names& names) {
    MakeWorld();
    nlohmann::json items = nlohmann::json::array();
    for (const std::string& n : names) {
      auto color = SmallPicture({"ac", "ca"});
      ASSERT_TRUE(ImageCodec::SavePng(hw->dataDir() + "/colorImage_" + n + ".png", *color));
      ASSERT_TRUE(ImageCodec::SavePng(hw->dataDir() + "/grayImage_" + n + ".png", *GrayOf(*color)));
      // The addresses are empty, so the pictures can come only from the cached files written
      // above.
      items.push_back({{"itemName", n}, {"colorImageUrl", ""}, {"grayImageUrl", ""}, {"videoToUnlock", false}});
    }
    PlayerPrefs::SetString("library_items", nlohmann::json{{"items", items}}.dump());
  }
};

TEST_F(StoredCatalogueTest, StoredEntriesGoFirstInReverseOrderWhenAddedToTheTop) {
  Store({"s1", "s2"});
  Build();
  // Each entry in turn goes above what is already there: s1 lands on top, then s2 on top of s1.
  // The list of names below keeps the order in which they were added instead.
  EXPECT_EQ(NamesOf(Library()), (Names{"s2", "s1", "heart", "sun", "leaf"}));
  EXPECT_EQ(controller().allItems, (Names{"heart", "sun", "leaf", "s1", "s2"}));
  for (LibraryItem* item : Library()) EXPECT_TRUE(item->loaded()) << item->itemName;
}

TEST_F(StoredCatalogueTest, StoredEntriesFollowTheBuiltInsInOrderOtherwise) {
  config.addItemsToTop = false;
  Store({"s1", "s2"});
  Build();
  EXPECT_EQ(NamesOf(Library()), (Names{"heart", "sun", "leaf", "s1", "s2"}));
}

TEST_F(StoredCatalogueTest, OnStartUpEachNameComesInOnceTheBuiltInFirst) {
  CatalogueServer server;
  // The reply repeats names that are already built in or stored, with a different picture, so a
  // name let in twice would show in the grid or among the waiting.
  server.SetCatalogue({server.AddPicture("heart", {"aa"}), server.AddPicture("s1", {"aa"})});
  config.jsonUrl = server.Url("/catalogue");
  Store({"heart", "s1", "s1"});
  Build();
  Settle();
  EXPECT_EQ(NamesOf(Library()), (Names{"s1", "heart", "sun", "leaf"}));
  EXPECT_EQ(controller().allItems, (Names{"heart", "sun", "leaf", "s1"}));
  // Compares the sprite itself, not its pixels. "heart" comes built in, stored and in the reply,
  // and only the built-in sprite may be the one on the card.
  EXPECT_TRUE(Item("heart")->colorImage == controller().colorImages[0]);
  EXPECT_TRUE(Waiting().empty());
  EXPECT_EQ(server.Hits(), 1);
  // The next start-up reads the reply stored by this one, duplicates and all.
  Relaunch();
  Settle();
  EXPECT_EQ(NamesOf(Library()), (Names{"s1", "heart", "sun", "leaf"}));
}

// ------------------------------------------------------------------ the catalogue fetch

class FetchTest : public HomeTest {
 protected:
  // Sets the config and builds nothing, so that a test can still fill the server, the prefs or
  // other settings before the game makes its first fetch.
  void SetUp() override {
    config.jsonUrl = server.Url("/catalogue");
    config.jsonBinSecretKey = "s3cr3t-key-value";
  }
  // The game starts, fetches, and "fox" stays waiting: not loaded, nothing cached.
  void ExpectFoxRefusedLikeAFailedDownload() {
    Build();
    Settle();
    EXPECT_EQ(NamesOf(Waiting()), (Names{"fox"}));
    // The check above lets the test go on after a failure, so this one guards the [0] below
    // against an empty list.
    ASSERT_FALSE(Waiting().empty());
    EXPECT_FALSE(Waiting()[0]->loaded());
    EXPECT_FALSE(std::filesystem::exists(hw->dataDir() + "/colorImage_fox.png"));
  }
  CatalogueServer server;
};

TEST_F(FetchTest, TheFetchSendsTheKeyAndAddsNewPicturesOnceBothHaveLoaded) {
  nlohmann::json fox = server.AddPicture("fox", {"ab", "ba"});
  server.SetCatalogue({fox});
  Build();
  // The request is out; nothing in the grid yet.
  EXPECT_EQ(NamesOf(Library()), (Names{"heart", "sun", "leaf"}));
  Settle();
  EXPECT_EQ(server.Keys(), (Names{"s3cr3t-key-value"}));
  EXPECT_EQ(NamesOf(Library()), (Names{"fox", "heart", "sun", "leaf"}));
  EXPECT_TRUE(Waiting().empty());
  EXPECT_TRUE(Item("fox")->loaded());
  EXPECT_EQ(controller().allItems.back(), "fox");
  // The store holds the reply's text as it was received, not a version written out again from the
  // parsed entries.
  EXPECT_EQ(PlayerPrefs::GetString("library_items"), server.catalogue);
  EXPECT_TRUE(std::filesystem::exists(hw->dataDir() + "/colorImage_fox.png"));
  EXPECT_TRUE(std::filesystem::exists(hw->dataDir() + "/grayImage_fox.png"));
  // Looks for the first part of the key only, so a line that shows a shortened key fails too.
  for (const std::string& line : Log::Lines()) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  EXPECT_EQ(ToastShown(), "");
}

TEST_F(FetchTest, PictureAddressesRelativeToTheCatalogueAreFetchedFromBesideIt) {
  nlohmann::json fox = server.AddPicture("fox", {"ab", "ba"});
  fox["colorImageUrl"] = "pics/c_fox.png";  // beside /catalogue
  // Starts at the server's root, goes up and comes back, so it still names /pics/g_fox.png. The
  // two entries cover a path beside the catalogue and one from the root.
  fox["grayImageUrl"] = "/pics/../pics/g_fox.png";
  server.SetCatalogue({fox});
  Build();
  Settle();
  EXPECT_TRUE(Waiting().empty());
  ASSERT_TRUE(Item("fox"));
  EXPECT_TRUE(Item("fox")->loaded());
  EXPECT_TRUE(std::filesystem::exists(hw->dataDir() + "/colorImage_fox.png"));
}

TEST_F(FetchTest, TheKeyFromTheEnvironmentGoesIntoTheHeaderAndNowhereElse) {
  // Set only around the load, so no later test in this process finds the variable.
  setenv(GameConfig::kCatalogueKeyVariable, "key-from-the-environment", 1);
  ConfigLoadResult loaded = GameConfig::LoadConfig("");
  unsetenv(GameConfig::kCatalogueKeyVariable);
  ASSERT_TRUE(loaded.config) << loaded.error;
  // The loaded config replaces the fixture's as a whole, the key from SetUp() included. The test
  // server's address has to be carried over or nothing would be fetched from it.
  loaded.config->jsonUrl = config.jsonUrl;
  loaded.config->ads.enabled = false;
  config = *loaded.config;
  server.SetCatalogue({server.AddPicture("fox", {"ab"})});
  Build();
  Settle();
  EXPECT_EQ(server.Keys(), (Names{"key-from-the-environment"}));
  // Searches the dump's whole text, so the key is found under whatever field it might appear.
  nlohmann::json dump = Dump::Build(world());
  EXPECT_EQ(dump.dump().find("key-from-the-environment"), std::string::npos);
  for (const std::string& line : Log::Lines()) EXPECT_EQ(line.find("key-from-the"), std::string::npos) << line;
}

TEST_F(FetchTest, EachFetchedPictureGoesToTheTopAsItArrives) {
  server.SetCatalogue({server.AddPicture("fox", {"ab"})});
  Build();
  Settle();
  // "fox" is listed again beside the new "owl". Only the unknown name is added, above the picture
  // that came with the first fetch.
  server.SetCatalogue({server.AddPicture("fox", {"ab"}), server.AddPicture("owl", {"ba"})});
  controller().DoTab(0);
  Settle();
  EXPECT_EQ(NamesOf(Library()), (Names{"owl", "fox", "heart", "sun", "leaf"}));
}

TEST_F(FetchTest, WithoutAddingToTheTopFetchedPicturesGoLastInArrivalOrder) {
  config.addItemsToTop = false;
  server.SetCatalogue({server.AddPicture("fox", {"ab"})});
  Build();
  Settle();
  // This reply no longer lists "fox", yet the picture stays in the grid: a fetch adds entries and
  // does not take away those already shown.
  server.SetCatalogue({server.AddPicture("owl", {"ba"})});
  controller().DoTab(0);
  Settle();
  EXPECT_EQ(NamesOf(Library()), (Names{"heart", "sun", "leaf", "fox", "owl"}));
}

TEST_F(FetchTest, AFailedRequestIsLoggedAndChangesNothing) {
  MakeWorld();
  PlayerPrefs::SetString("library_items", "earlier");  // not a catalogue: shows nothing, stays
  server.SetCatalogueText(R"({"items": []})", 500);
  Build();
  Settle();
  EXPECT_TRUE(Log::Contains("Error: GetDataFromServer - HTTP status 500"));
  EXPECT_EQ(PlayerPrefs::GetString("library_items"), "earlier");
  EXPECT_EQ(NamesOf(Library()), (Names{"heart", "sun", "leaf"}));
}

TEST_F(FetchTest, AnUnreachableServerIsLoggedToo) {
  config.jsonUrl = "http://127.0.0.1:" + std::to_string(test::LoopbackServer::ClosedPort()) + "/catalogue";
  Build();
  Settle();
  // Only the prefix is checked, as the rest depends on how the connection failed; there is no HTTP
  // status to name here.
  EXPECT_TRUE(Log::Contains("Error: GetDataFromServer - "));
  EXPECT_FALSE(PlayerPrefs::HasKey("library_items"));
}

// Whatever stops the fetch, the player hears it, once a run: the library tab and a
// home screen built anew fetch again and fail again in silence. The log says why.
TEST_F(FetchTest, AFailedFetchSaysSoOnceARunAndTheLogSaysWhy) {
  struct Case {
    const char* what;
    int status;  // 0: nothing listens
    const char* reason;
  };
  for (const Case& c : {Case{"server down", 0, "Error: GetDataFromServer - "},
                        Case{"refused key", 401, "Error: GetDataFromServer - HTTP status 401"},
                        Case{"forbidden", 403, "Error: GetDataFromServer - HTTP status 403"},
                        Case{"server error", 503, "Error: GetDataFromServer - HTTP status 503"}}) {
    SCOPED_TRACE(c.what);
    // The message is given once a run, so each case needs a new world. The old one is let go
    // before the next is made.
    hw.reset();
    MakeWorld();
    // Captured lines outlive the world, so a line left by an earlier case could otherwise satisfy
    // this one's check.
    Log::ClearCaptured();
    config.jsonUrl = c.status == 0
                         ? "http://127.0.0.1:" + std::to_string(test::LoopbackServer::ClosedPort()) + "/catalogue"
                         : server.Url("/catalogue");
    server.SetCatalogueText("refused", c.status);
    // The server lives through all four cases and keeps counting, so only the difference belongs
    // to this one.
    const int hitsBefore = server.Hits();
    Build();
    Settle();
    EXPECT_EQ(ToastShown(), GameController::kCatalogueFailed);
    EXPECT_TRUE(Log::Contains(c.reason));
    EXPECT_EQ(NamesOf(Library()), (Names{"heart", "sun", "leaf"}));

    // The first toast has to leave the screen before an empty text can mean that no second one
    // came. The limit on frames stops the wait if it never goes, which the next line reports.
    for (int frame = 0; frame < 100'000 && !ToastShown().empty(); ++frame) hw->Frames(1);
    ASSERT_EQ(ToastShown(), "") << "the toast never went";
    controller().DoTab(GameController::kLibraryTab);
    Settle();
    hw->world().LoadScene(0);
    hw->Frames(2);
    Settle();
    // The three are the start-up, the library tab and the scene loaded anew. With the server down
    // the address is a closed port, so this server counts none.
    EXPECT_EQ(server.Hits() - hitsBefore, c.status == 0 ? 0 : 3);  // three fetches, one toast
    EXPECT_EQ(ToastShown(), "");
    ASSERT_NE(Toast::instance, nullptr);
    // A second toast would not have to be on screen yet; it could be waiting its turn here.
    EXPECT_TRUE(Toast::instance->queue.empty());
  }
}

TEST_F(FetchTest, RepliesThatMapToNoEntryLeaveTheStoreAsItWas) {
  const std::string stored = nlohmann::json{{"items", nlohmann::json::array({{{"itemName", "old"}}})}}.dump();
  // In turn: no text, no entries, `items` that is not a list, text that is not JSON, and a
  // well-formed entry whose name is refused. Each arrives with a good status, so only the content
  // can turn it away.
  for (const char* reply :
       {"", R"({"items": []})", R"({"items": 5})", "<html>oops</html>", R"({"items": [{"itemName": "../up"}]})"}) {
    SCOPED_TRACE(reply);
    hw.reset();
    MakeWorld();
    PlayerPrefs::SetString("library_items", stored);
    server.SetCatalogueText(reply);
    Build();
    Settle();
    EXPECT_EQ(PlayerPrefs::GetString("library_items"), stored);
    EXPECT_EQ(NamesOf(Library()), (Names{"old", "heart", "sun", "leaf"}));
    EXPECT_TRUE(Waiting().empty());
    // A reply that came but held nothing usable is not logged as a failed request.
    EXPECT_FALSE(Log::Contains("Error: GetDataFromServer"));
  }
}

TEST_F(FetchTest, AReplyOfOnlyKnownNamesAddsNothingButReplacesTheStore) {
  server.SetCatalogue({server.AddPicture("heart", {"ab"}), server.AddPicture("leaf", {"ab"})});
  MakeWorld();
  // Something other than the reply to start with, so that the replacement shows although no card
  // is added.
  PlayerPrefs::SetString("library_items", "{}");
  Build();
  Settle();
  EXPECT_EQ(NamesOf(Library()), (Names{"heart", "sun", "leaf"}));
  EXPECT_TRUE(Waiting().empty());
  EXPECT_EQ(PlayerPrefs::GetString("library_items"), server.catalogue);
}

TEST_F(FetchTest, ANameTwiceInOneReplyIsAddedOnceAtItsFirstPlace) {
  nlohmann::json first = server.AddPicture("fox", {"ab"});
  nlohmann::json second = first;
  // The two entries differ in the lock alone, so an unlocked card at the end shows that the first
  // was kept.
  second["videoToUnlock"] = true;
  server.SetCatalogue({first, second});
  Build();
  Settle();
  EXPECT_EQ(NamesOf(Library()), (Names{"fox", "heart", "sun", "leaf"}));
  EXPECT_FALSE(Item("fox")->videoToUnlock);
}

TEST_F(FetchTest, AnUnsafeNameIsSkippedAndNothingIsFetchedOrWrittenForIt) {
  nlohmann::json evil = server.AddPicture("evil", {"ab"});
  // The picture files stay on the server under "evil", so a request for them would succeed and be
  // counted. No hits therefore means they were never asked for.
  evil["itemName"] = "../evil";
  server.SetCatalogue({evil, server.AddPicture("fox", {"ab"})});
  Build();
  Settle();
  EXPECT_EQ(NamesOf(Library()), (Names{"fox", "heart", "sun", "leaf"}));
  EXPECT_TRUE(Log::Contains("skipped the item \"../evil\""));
  EXPECT_EQ(server.pictureHits["c_evil.png"], 0);
  // A painting's snapshot is stored as the name plus .png in the data folder, so "../evil" would
  // land in the folder above it.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(hw->dataDir()).parent_path() / "evil.png"));
}

TEST_F(FetchTest, NamesThatWouldShareAnotherPicturesFilesOrSplitTheWorksListAreSkipped) {
  nlohmann::json fox = server.AddPicture("fox", {"ab"});
  // As an item's name this would make its snapshot colorImage_fox.png, the very file that caches
  // the colour picture of "fox".
  nlohmann::json overwriter = server.AddPicture("colorImage_fox", {"bb"});
  nlohmann::json splitter = server.AddPicture("split", {"bb"});
  // The works list separates its names with "|", so this one would be read back as two works,
  // "fox" and "heart".
  splitter["itemName"] = "fox|heart";
  server.SetCatalogue({fox, overwriter, splitter});
  Build();
  Settle();
  EXPECT_EQ(NamesOf(Library()), (Names{"fox", "heart", "sun", "leaf"}));
  EXPECT_TRUE(Log::Contains("skipped the item \"colorImage_fox\""));
  EXPECT_TRUE(Log::Contains("skipped the item \"fox|heart\""));
  EXPECT_EQ(server.pictureHits["c_colorImage_fox.png"], 0);
  EXPECT_EQ(server.pictureHits["c_split.png"], 0);
  // fox's cache is fox's own picture, not the other entry's.
  std::ifstream cached(hw->dataDir() + "/colorImage_fox.png", std::ios::binary);
  // Compares the file byte for byte with what the server sent for "fox"; its being there would not
  // show whose picture it holds.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cached), {}), server.pictures["c_fox.png"]);
  EXPECT_FALSE(std::filesystem::exists(hw->dataDir() + "/colorImage_colorImage_fox.png"));
}

TEST_F(FetchTest, AReplyPastTheCapsIsRefusedAndTheStoredCopyKept) {
  server.SetCatalogue({server.AddPicture("fox", {"ab"})});
  Build();
  Settle();
  const std::string stored = server.catalogue;
  ASSERT_EQ(PlayerPrefs::GetString("library_items"), stored);
  std::string big = stored;
  // The spaces go in before the closing brace, where JSON allows them. The reply stays well formed
  // and only its length can get it refused.
  big.insert(big.size() - 1, std::string(LItems::kMaxDocumentBytes, ' '));
  server.SetCatalogueText(big);
  controller().DoTab(0);
  Settle();
  EXPECT_TRUE(Log::Contains("GetDataFromServer - response too large"));
  EXPECT_EQ(PlayerPrefs::GetString("library_items"), stored);
  EXPECT_EQ(NamesOf(Library()), (Names{"fox", "heart", "sun", "leaf"}));
}

TEST_F(StoredCatalogueTest, AStoredCopyPastTheByteCapIsDropped) {
  MakeWorld();
  // Spaces after the document leave it valid as well, so the entry s1 would show if the length
  // were not checked. No catalogue address is set here, so nothing else can touch the store.
  PlayerPrefs::SetString("library_items",
                         R"({"items": [{"itemName": "s1"}]})" + std::string(LItems::kMaxDocumentBytes, ' '));
  Build();
  EXPECT_FALSE(PlayerPrefs::HasKey("library_items"));
  EXPECT_EQ(NamesOf(Library()), (Names{"heart", "sun", "leaf"}));
}

TEST_F(FetchTest, APictureThatFailsToDownloadKeepsItsEntryWaitingOutsideTheGrid) {
  nlohmann::json fox = server.AddPicture("fox", {"ab"});
  // The entry still names the grey picture but the server no longer has it. The colour half alone
  // must not bring the card into the grid.
  server.pictures.erase("g_fox.png");
  server.SetCatalogue({fox});
  Build();
  Settle();
  EXPECT_EQ(NamesOf(Library()), (Names{"heart", "sun", "leaf"}));
  ASSERT_EQ(NamesOf(Waiting()), (Names{"fox"}));
  EXPECT_FALSE(Waiting()[0]->loaded());
  // Its name is taken: a second fetch does not add a second copy.
  controller().DoTab(0);
  Settle();
  EXPECT_EQ(Waiting().size(), 1u);
}

// A PNG signature and a valid header claiming `side` × `side` pixels, nothing more.
std::string PngClaiming(uint32_t side) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // Writes the width, then the height, with the highest byte first: 4097 becomes 0, 0, 16, 1.
  for (int i = 0; i < 2; ++i)
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(side >> shift));
  png.insert(png.end(), {8, 6, 0, 0, 0});
  // A PNG chunk's checksum covers its type and data but not its length, so it starts after the 8
  // signature bytes and the 4 length bytes: 29 - 12 = 17 bytes. It has to match, or the header
  // could be refused for damage and not for its size.
  uint32_t crc = Crc32(png.data() + 12, png.size() - 12);
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
  return ToString(png);
}

TEST_F(FetchTest, APictureLargerThanTheImageLimitIsRefusedLikeAFailedDownload) {
  nlohmann::json fox = server.AddPicture("fox", {"ab"});
  server.pictures["c_fox.png"] = PngClaiming(ImageCodec::kMaxDimension + 1);
  server.SetCatalogue({fox});
  ExpectFoxRefusedLikeAFailedDownload();
}

// Within the codec's limits but more tiles than a board may have (4096² by default):
// refused from the header, like a failed download.
TEST_F(FetchTest, APictureWithMoreTilesThanTheBoardMayHaveIsRefusedLikeAFailedDownload) {
  nlohmann::json fox = server.AddPicture("fox", {"ab"});
  // One past the limit on each side: 4097 * 4097 = 16,785,409 tiles against 4096 * 4096 =
  // 16,777,216.
  server.pictures["c_fox.png"] = PngClaiming(4097);
  server.SetCatalogue({fox});
  ExpectFoxRefusedLikeAFailedDownload();
  EXPECT_TRUE(Log::Contains("PNG header claims 4097 x 4097 pixels, more than the 16777216 allowed"));
}

// The limit is the config's: a cached picture over a lowered one is not opened from the
// cache either.
TEST_F(FetchTest, TheTileLimitComesFromTheConfig) {
  server.SetCatalogue({server.AddPicture("fox", {"ab"})});
  // The row "ab" makes a picture two wide and one high, so its 2 tiles are already one too many.
  config.maxTiles = 1;
  ExpectFoxRefusedLikeAFailedDownload();
  EXPECT_TRUE(Log::Contains("PNG header claims 2 x 1 pixels, more than the 1 allowed"));
}

TEST_F(FetchTest, ASecondRunUsesTheCachedPicturesAndTheStoredCatalogue) {
  server.SetCatalogue({server.AddPicture("fox", {"ab"})});
  Build();
  Settle();
  ASSERT_TRUE(Item("fox"));
  // A good status with no text adds nothing, so what the second run shows can come only from the
  // stored catalogue and the cached files.
  server.SetCatalogueText("", 200);  // offline-ish: nothing new
  Relaunch();
  // Straight from the cache, in the first frame, before any reply.
  EXPECT_EQ(NamesOf(Library()), (Names{"fox", "heart", "sun", "leaf"}));
  EXPECT_TRUE(Item("fox")->loaded());
  Settle();
  // Counted over both runs: the one request for each picture was made by the first.
  EXPECT_EQ(server.pictureHits["c_fox.png"], 1);
  EXPECT_EQ(server.pictureHits["g_fox.png"], 1);
}

TEST_F(FetchTest, ChoosingTheLibraryTabFetchesAgain) {
  Build();
  Settle();
  EXPECT_EQ(server.Hits(), 1);
  // Going to tab 1 does not fetch; the second hit comes from returning to tab 0.
  controller().OnTabClick(1);
  controller().OnTabClick(0);
  Settle();
  EXPECT_EQ(server.Hits(), 2);
}

// ------------------------------------------------------------------ music

TEST_F(HomeTest, TheMusicChangesAtMostOnceAMinuteThroughTheThreeTracks) {
  Build();
  auto track = [&] {
    hw->Seconds(1);  // the fade to the new track
    return Music::instance->currentType;
  };
  // Start-up made the first change.
  const double first = controller().lastChangeTime;
  EXPECT_EQ(track(), Music::Type::MainMusic1);
  // The index has already moved on to the track that plays next, while the first one is heard.
  EXPECT_EQ(controller().selectMusicIndex, 1);

  // Moves to a fixed moment after the first change and not by a fixed step, because each call of
  // track() uses up a second itself.
  hw->Seconds(first + 30 - hw->time());
  controller().ChangeGameMusic();
  EXPECT_EQ(controller().selectMusicIndex, 1);
  EXPECT_DOUBLE_EQ(controller().lastChangeTime, first);

  hw->Seconds(first + 60.5 - hw->time());
  controller().ChangeGameMusic();
  EXPECT_EQ(track(), Music::Type::MainMusic2);

  // Counted from the check above, which itself ran a second after the change, so the minute has
  // passed. The third change from here wraps round to the first track.
  hw->Seconds(61);
  controller().ChangeGameMusic();
  EXPECT_EQ(track(), Music::Type::MainMusic3);
  hw->Seconds(61);
  controller().ChangeGameMusic();
  EXPECT_EQ(track(), Music::Type::MainMusic1);
}

// ------------------------------------------------------------------ tabs

TEST_F(HomeTest, AFooterTabShowsItsPanelAndMarksItselfActive) {
  Build();
  TapUI(scene.home.footerButtons[1]->gameObject());
  EXPECT_EQ(controller().currentTab, 1);
  for (int i = 0; i < 3; ++i) {
    FooterButton* b = scene.home.footerButtons[i];
    EXPECT_EQ(scene.home.tabContents[i]->activeSelf(), i == 1) << i;
    EXPECT_EQ(b->icon->sprite, i == 1 ? b->iconOn : b->iconOff) << i;
    EXPECT_EQ(b->text->color, i == 1 ? b->colorOn : b->colorOff) << i;
  }
}

TEST_F(HomeTest, TheMyWorksGridIsRebuiltFromTheWorksListEachTime) {
  Build();
  GridLayoutGroup* grid = scene.home.myWorkGrid;

  controller().OnTabClick(1);
  EXPECT_TRUE(scene.home.nowork->activeSelf());
  EXPECT_TRUE(ChildNames(grid).empty());

  PlayerPrefs::SetString("mywork_items", "leaf");
  controller().OnTabClick(1);
  EXPECT_FALSE(scene.home.nowork->activeSelf());
  // A single work is followed by one Empty; the two works further down get none. No frame has run
  // since the rebuild, so the new item still has its general name and becomes Item_ plus its own
  // only after a frame.
  EXPECT_EQ(ChildNames(grid), (Names{"LibraryItem", "Empty"}));
  hw->Frames(1);
  // A built-in picture gets its sprites from the library.
  LibraryItem* leaf = ItemsUnder(&grid->transform())[0];
  // The same sprite as the library's, not an equal copy: "leaf" is the third built-in picture, at
  // index 2.
  EXPECT_EQ(leaf->colorImage, controller().colorImages[2]);
  EXPECT_FALSE(leaf->videoToUnlock);

  PlayerPrefs::SetString("mywork_items", "leaf|heart");
  // Two rebuilds with no frame between them must still leave each work in the grid once.
  controller().OnTabClick(1);
  controller().OnTabClick(1);
  hw->Frames(1);
  EXPECT_EQ(ChildNames(grid), (Names{"Item_leaf", "Item_heart"}));
}

TEST_F(HomeTest, AWorkWhoseFilesAreMissingIsAnItemWithoutPictures) {
  Build();
  // The first name has no files and the second is one the catalogue would refuse. Both keep their
  // place in the grid as cards that are not loaded.
  PlayerPrefs::SetString("mywork_items", "gone|../up");
  controller().OnTabClick(1);
  hw->Frames(1);
  auto items = ItemsUnder(&scene.home.myWorkGrid->transform());
  ASSERT_EQ(items.size(), 2u);
  for (LibraryItem* i : items) EXPECT_FALSE(i->loaded()) << i->itemName;
}

TEST_F(HomeTest, TheCreateGridKeepsItsButtonAndRebuildsTheCreatedPictures) {
  Build();
  GridLayoutGroup* grid = scene.home.createGrid;
  controller().OnTabClick(2);
  EXPECT_EQ(ChildNames(grid), (Names{"CreateButton", "Empty"}));
  EXPECT_TRUE(scene.home.createListItems->activeSelf());
  EXPECT_FALSE(scene.home.createScreen->activeSelf());

  auto color = SmallPicture({"ab", "ba"});
  ASSERT_TRUE(ImageCodec::SavePng(hw->dataDir() + "/colorImage_c1.png", *color));
  ASSERT_TRUE(ImageCodec::SavePng(hw->dataDir() + "/grayImage_c1.png", *GrayOf(*color)));
  PlayerPrefs::SetString("mycreate_items", "c1");
  // Shown by hand, as if a creation were under way, so that choosing the tab has a screen to close
  // before it shows the list.
  scene.home.createScreen->SetActive(true);
  controller().OnTabClick(2);
  EXPECT_FALSE(scene.home.createScreen->activeSelf());
  hw->Frames(1);
  EXPECT_EQ(ChildNames(grid), (Names{"CreateButton", "Item_c1"}));
  EXPECT_TRUE(ItemsUnder(&grid->transform())[0]->loaded());
}

// Records the requests the create button makes of the gallery picker.
class RecordingPicker : public FilePicker {
 public:
  // Keeps the request and never calls back, so to the game the player has not chosen yet and no
  // picture follows.
  void PickImage(const std::string& title, const std::string& mimeType, int maxSize, Callback) override {
    requests.push_back({title, mimeType, maxSize});
  }
  void SetNextAnswer(const std::string&) override {}
  struct Request {
    std::string title, mimeType;
    int maxSize;
  };
  std::vector<Request> requests;
};

TEST_F(HomeTest, TheCreateButtonAsksForAPictureOnTheNextFrame) {
  Build();
  RecordingPicker picker;
  // The service holds a plain pointer to this local picker, so it is cleared at the end, before
  // the picker goes out of scope.
  world().services.filePicker = &picker;
  controller().OnTabClick(2);
  hw->Frames(1);  // laid out
  TapUI(scene.home.createButton->gameObject());
  // The tap's frame ran the click; the pick is one frame later.
  EXPECT_TRUE(picker.requests.empty());
  hw->Frames(1);
  ASSERT_EQ(picker.requests.size(), 1u);
  EXPECT_EQ(picker.requests[0].mimeType, "image/png");
  EXPECT_EQ(picker.requests[0].maxSize, -1);
  world().services.filePicker = nullptr;
}

TEST_F(HomeTest, LeavingTheCreateScreenShowsTheListAgain) {
  Build();
  controller().OnTabClick(2);
  scene.home.createListItems->SetActive(false);
  scene.home.createScreen->SetActive(true);
  controller().OnBackFromCreateScreen();
  EXPECT_TRUE(scene.home.createListItems->activeSelf());
  EXPECT_FALSE(scene.home.createScreen->activeSelf());
}

TEST_F(HomeTest, ATabIndexOutsideTheThreeDoesNothing) {
  Build();
  // A tab change may start routines that would only show their effect later, so their number is
  // compared as well as the current tab. The indices tried are those just below and just above the
  // range, and one far outside it.
  const size_t routines = world().routineCount();
  for (int tab : {-1, 3, 99}) controller().DoTab(tab);
  EXPECT_EQ(world().routineCount(), routines);
  EXPECT_EQ(controller().currentTab, 0);
}

}  // namespace
}  // namespace tesserae::testing
