/*
 * Assembles the game's one scene and connects its parts. BuildGameScene reads the built-in
 * pictures once, registers BuildScene as the builder of scene 0 and loads it; a later load runs
 * the same builder again with the same pictures. The builder makes the controller first, since the
 * screens and callbacks that follow are tied to it. Audio and adverts are made only while their
 * instance is missing, whereas the save hooks and dump providers are set on each build.
 */
#include "app/game_scene.h"
#include "app/access_snapshot.h"

#include "app/create_screen_builder.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "ads/admob_controller.h"
#include "ads/rewarded_video_call_back.h"
#include "app/ads_builder.h"
#include "app/app_object_builder.h"
#include "app/audio_builder.h"
#include "app/dump.h"
#include "app/works_backup_actions.h"
#include "audio/music.h"
#include "board/board.h"
#include "create/create_manager.h"
#include "engine/assets.h"
#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/slider.h"
#include "engine/works_backup.h"
#include "engine/world.h"
#include "library/completion_reward.h"
#include "library/game_controller.h"
#include "library/l_item.h"
#include "library/library_item.h"
#include "services/cutils.h"
#include "services/game_master.h"
#include "services/game_state.h"
#include "services/toast.h"

namespace tesserae {

namespace {

constexpr const char* kSceneName = "Main";
constexpr size_t kMaxManifestBytes = size_t{1} << 20;

// Null on failure rather than an error: one unreadable file costs one picture, not the library.
std::shared_ptr<Sprite> LoadPictureSprite(const std::string& path, const std::string& name) {
  ImageResult image = ImageCodec::LoadFile(path);
  if (!image) {
    Log::Warning("Built-in picture " + name + ": cannot read " + path + ": " + image.error);
    return nullptr;
  }
  // Point filtering keeps the edges between the picture's pixels sharp when it is drawn larger.
  image.texture->filterMode = FilterMode::Point;
  auto sprite = Sprite::Create(image.texture);
  if (sprite) sprite->name = name;
  return sprite;
}

// A flush that failed keeps the values for the next one; the player should know.
// A pause flushes twice (the board's save, then the store's), so one toast a streak.
// A routine that ran out of memory has ended; what it had not done yet stays undone.
constexpr const char* kOutOfMemoryMessage = "Not enough memory to finish that";

void ShowSaveFailed() {
  static constexpr const char* kMessage = "Couldn't save your progress";
  Toast* toast = Toast::instance;
  if (!toast) return;
  if (toast->shownMessage() == kMessage) return;
  // The queue is searched as well, because a message waiting behind another toast is not the shown
  // one yet.
  for (const Toast::AToast& queued : toast->queue)
    if (queued.msg == kMessage) return;
  toast->ShowMessage(kMessage, LibraryItem::kToastSeconds);
}

// A missing parent gives an empty list, not null, so a reader of the dump can loop over it without
// a check.
nlohmann::json ItemsOf(const Transform* parent) {
  nlohmann::json list = nlohmann::json::array();
  if (!parent) return list;
  for (const Transform* child : parent->children()) {
    // Children without a LibraryItem are passed over, such as the Create button, which sits in the
    // same grid as the player's own puzzles. One already destroyed can still be among the children
    // and is left out too.
    const LibraryItem* item = child->gameObject->GetComponent<LibraryItem>();
    if (!item || child->gameObject->destroyed()) continue;
    // The item's own name wins; while that is empty, the one in its data is listed.
    list.push_back({{"itemName", item->itemName.empty() ? item->lItem.itemName : item->itemName},
                    {"itemStatus", item->itemStatus},
                    {"locked", item->videoToUnlock},
                    {"loaded", item->loaded()}});
  }
  return list;
}

nlohmann::json ItemsOf(const GridLayoutGroup* grid) {
  return grid ? ItemsOf(&grid->transform()) : nlohmann::json::array();
}

void RegisterDump() {
  Dump::AddProvider("access", [](World& w, nlohmann::json& d) { d["access"] = AccessSnapshot::Take(w).ToJson(); });
  Dump::AddProvider("home", [](World&, nlohmann::json& d) {
    const GameController* c = GameController::instance;
    // Without a controller the members are left out altogether, not set to null.
    if (!c) return;
    d["screen"] = c->IsPaintingShown() ? "painting" : "home";
    d["tab"] = c->currentTab;
    d["createScreen"] = c->createScreen && c->createScreen->activeInHierarchy();
    d["library"] = ItemsOf(c->gridLayout);
    d["libraryWaiting"] = ItemsOf(c->downloadingItemsTr);
    d["myWorks"] = ItemsOf(c->myWorkGridLayout);
    d["create"] = ItemsOf(c->createGridLayout);
    // This asks only for the dialog's own switch, while "createScreen" above also turns false when
    // a parent is inactive.
    d["completeDialog"] = c->completeDialog && c->completeDialog->activeSelf();
    d["rewardedReady"] = AdmobController::IsRewardedAdAvailable();  // a locked picture's video can play
  });
}

GameScene BuildScene(World& w, const GameSceneOptions& options, const BuiltInPictures& pictures) {
  GameScene scene;

  // Built inactive so its fields are in place before its creation handler runs.
  GameObject* object = w.CreateObject("GameController");
  object->SetActive(false);
  GameController* c = object->AddComponent<GameController>();
  c->gameMaster = AppObjectBuilder::Template(options.config);
  c->sceneName = kSceneName;
  // Activating it runs the creation handler, which makes the persistent app object;
  // GameMaster::instance is read only after this.
  object->SetActive(true);
  scene.controller = c;

  // App-wide players live on the persistent app object, so a reload keeps the music.
  GameObject* app = GameMaster::instance ? GameMaster::instance->gameObject() : nullptr;
  if (!Music::instance) BuildAudio(w, app);

  scene.dialogs = DialogBuilder::SetUp(w);
  scene.dialogs.templates->onAdsSettings = [] {
    if (GameController::instance) GameController::instance->OnUserClickAdsSettings();
  };

  HomeScreenOptions home = options.home;
  // The overlay behind the completion dialog stops short of the painting screen's top bar by this
  // height, which leaves the bar uncovered.
  home.overlayTopInset = options.painting.topBarHeight;
  scene.home = BuildHomeScreen(w, home);
  BindHomeScreen(scene.home, *c);
  if (scene.home.createScreen) c->createManager = BuildCreateScreen(scene.home.createScreen);

  scene.painting = BuildPaintingScreen(w, options.painting);
  c->board = scene.painting.board;
  c->slider = scene.painting.zoomSlider;
  c->canvasMain = scene.painting.canvas;
  c->mainScreenObjects = scene.painting.screenObjects;
  scene.painting.backButton->onClick.AddListener([c] { c->OnMainBackClick(); });
  // Has to wait for both screens: the completion dialog was made with the home screen, the
  // time-lapse player with the painting screen.
  BuildCompletionExtras(w, scene.home.completeDialog, c, scene.painting.extras.timeLapsePlayer);
  // The reward was built before the painting clock existed, so the two are joined here.
  if (auto* reward = scene.home.completeDialog->GetComponent<CompletionReward>())
    reward->time = scene.painting.extras.paintingTime;
  GameObject* help = scene.painting.extras.helpOverlay;
  scene.dialogs.templates->onKeysHelp = [help] { help->SetActive(true); };
  scene.dialogs.templates->onExportWorks = [&w] { WorksBackupActions::Export(w); };
  scene.dialogs.templates->onImportWorks = [&w] { WorksBackupActions::Import(w); };
  // The banner belongs to the painting screen.
  scene.painting.canvas->tag = AdmobController::kMainContentTag;

  // A later build skips this while the first one's controller lives, so the seed and the reward
  // length are taken once.
  if (!AdmobController::instance) {
    AdsOptions ads;
    ads.mainContent = scene.painting.canvas;
    ads.persistent = true;
    ads.seed = options.adsSeed;
    ads.rewardSeconds = options.rewardSeconds;
    BuildAds(w, options.config, ads);
  }
  RewardedVideoCallBack::SetRewardHandOver([](LibraryItem& item) { item.HandleUserEarnedReward(); });

  // Copied, not moved: a later load of the scene needs the same lists again. The sprites
  // themselves are shared.
  c->colorImages = pictures.colorImages;
  c->grayImages = pictures.grayImages;
  c->videoToUnlocks = pictures.videoToUnlocks;

  if (w.services.prefs) {
    w.services.prefs->onSaveFailed = ShowSaveFailed;
    // Lists that a second window on the same data folder may add to at the same time.
    for (const char* key : {GameState::kMyWorkKey, CreateManager::kMyCreateKey})
      w.services.prefs->SetMerge(
          key, [](std::string_view stored, std::string_view mine) { return CUtils::UniteLists(stored, mine, '|'); });
    // A picture finished in one window stays finished when another, not told yet, saves
    // it as still being painted (starting it again deletes the status first).
    w.services.prefs->SetPrefixMerge("item_status_", [](std::string_view stored, std::string_view mine) {
      // Only this pair keeps the stored value. Stored "painting" against a new "complete" gives
      // "complete", as does every other pair in which the new value is the finished one.
      const bool finished = stored == LibraryItem::kStatusComplete && mine == LibraryItem::kStatusPainting;
      return std::string(finished ? stored : mine);
    });
  }
  w.onOutOfMemory = [] { Toast::Say(kOutOfMemoryMessage, LibraryItem::kToastSeconds); };

  RegisterDump();
  return scene;
}

}  // namespace

// The ways out that find no list still return a valid, empty result, so the caller has no error to
// handle. The three vectors grow together, one slot in each for an accepted entry.
BuiltInPictures LoadBuiltInPictures(const std::string& folder) {
  BuiltInPictures out;
  if (folder.empty()) {
    Log::Warning("Built-in pictures: no assets folder; the library starts without them");
    return out;
  }
  const std::string manifestPath = folder + "/library.json";
  std::ifstream in(manifestPath, std::ios::binary);
  if (!in) {
    Log::Warning("Built-in pictures: cannot read " + manifestPath + "; the library starts without them");
    return out;
  }
  // One byte more than the limit is asked for. A file of exactly 1,048,576 bytes passes; a longer
  // one fills the extra byte and is refused without being read to its end.
  std::string text(kMaxManifestBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxManifestBytes) {
    Log::Warning("Built-in pictures: " + manifestPath + " is too large; the library starts without them");
    return out;
  }
  // The last argument turns exceptions off: malformed text gives a discarded value, which the next
  // test catches.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  // Points into `doc` without a copy, so `doc` has to live until the loop is done.
  const nlohmann::json* list = nullptr;
  if (!doc.is_discarded() && doc.is_object())
    if (auto it = doc.find("pictures"); it != doc.end() && it->is_array()) list = &*it;
  if (!list) {
    Log::Warning("Built-in pictures: " + manifestPath + " has no \"pictures\" list; the library starts without them");
    return out;
  }
  for (const nlohmann::json& entry : *list) {
    // For an entry that is not an object this is only a placeholder; the test below asks
    // is_object() first and never reads through it.
    auto name = entry.is_object() ? entry.find("name") : entry.end();
    // The order of the tests matters: get_ref throws on a value that is not a string. IsSafeName
    // comes last because the name becomes part of two file paths below.
    if (!entry.is_object() || name == entry.end() || !name->is_string() ||
        !LItem::IsSafeName(name->get_ref<const std::string&>())) {
      Log::Warning("Built-in pictures: an entry of " + manifestPath + " has no usable name; skipped");
      continue;
    }
    const std::string& n = name->get_ref<const std::string&>();
    auto locked = entry.find("locked");
    // A null sprite is stored too, which keeps the three lists in step. The name "cat" reads
    // colorImage_cat.png and grayImage_cat.png.
    out.colorImages.push_back(LoadPictureSprite(folder + "/colorImage_" + n + ".png", n));
    out.grayImages.push_back(LoadPictureSprite(folder + "/grayImage_" + n + ".png", n));
    // Only a JSON true locks a picture. A missing member, or a 1 in its place, counts as unlocked,
    // and the type test keeps get from throwing.
    out.videoToUnlocks.push_back(locked != entry.end() && locked->is_boolean() && locked->get<bool>());
  }
  return out;
}

GameScene BuildGameScene(World& world, const GameSceneOptions& options) {
  // An import a kill ended leaves its staging folder; no import of this run has begun.
  if (world.services.dataFolder) WorksBackup::RemoveStaleStaging(*world.services.dataFolder);
  std::string folder = options.picturesFolder;
  // A folder given in the options wins. With no assets root either, the name stays empty and the
  // loader logs that.
  if (folder.empty() && !Assets::Root().empty()) folder = Assets::Root() + "/pictures";
  // Shared with the registered builder, which outlives this call and needs the pictures for later
  // loads.
  auto pictures = std::make_shared<BuiltInPictures>(LoadBuiltInPictures(folder));
  auto built = std::make_shared<GameScene>();
  // `options` is captured by value, since the caller's struct may be gone by a later load. `built`
  // is shared so that what the builder makes can be read below.
  world.RegisterScene(0, kSceneName,
                      [options, pictures, built](World& w) { *built = BuildScene(w, options, *pictures); });
  // Outside a frame the load happens now; inside one, at its end (and this returns
  // an empty GameScene).
  world.LoadScene(0);
  // A copy: a later load updates `built` but not what the caller was given.
  return *built;
}

}  // namespace tesserae
