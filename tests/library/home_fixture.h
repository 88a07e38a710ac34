// The whole game scene in a headless world, with a small built-in library written by
// the test (pictures of a few pixels, so a board opens in a frame) and, for the
// catalogue, a loopback server that serves a catalogue document and picture files and
// records what it was asked.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_scene.h"
#include "board/board.h"
#include "board/bottom_buttons.h"
#include "board/number_button.h"
#include "board/tile.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/texture.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "library/library_item.h"
#include "services/game_state.h"
#include "services/toast.h"
#include "tests/support/headless_world.h"
#include "tests/support/loopback_server.h"

namespace tesserae::testing {

using Bytes = std::vector<uint8_t>;

// A picture of `rows` (top row first): 'a' red, 'b' green, 'c' blue, '.' clear.
inline std::shared_ptr<Texture> SmallPicture(const std::vector<std::string>& rows) {
  const int h = static_cast<int>(rows.size()), w = h ? static_cast<int>(rows[0].size()) : 0;
  auto t = Texture::Create(w, h);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      Color32 c{};
      switch (rows[r][x]) {
        case 'a':
          c = {220, 40, 40, 255};
          break;
        case 'b':
          c = {40, 180, 60, 255};
          break;
        case 'c':
          c = {40, 80, 220, 255};
          break;
        default:
          break;
      }
      t->SetPixel32(x, h - 1 - r, c);
    }
  return t;
}

// Every pixel's luminance, alpha kept: the picture before painting.
inline std::shared_ptr<Texture> GrayOf(const Texture& color) {
  auto g = Texture::Create(color.width(), color.height());
  for (int y = 0; y < color.height(); ++y)
    for (int x = 0; x < color.width(); ++x) {
      Color c = color.GetPixel(x, y);
      float l = c.Brightness();
      g->SetPixel(x, y, {l, l, l, c.a});
    }
  return g;
}

inline Bytes Png(const Texture& t) { return ImageCodec::EncodePng(t); }

inline std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The library of the tests: three pictures, "sun" locked.
struct BuiltIn {
  std::string name;
  std::vector<std::string> rows;
  bool locked = false;
};
inline std::vector<BuiltIn> DefaultBuiltIns() {
  return {{"heart", {"ab", "ab"}, false}, {"sun", {"aa", "ba"}, true}, {"leaf", {"bc", "cb"}, false}};
}

inline void WriteBuiltIns(const std::string& folder, const std::vector<BuiltIn>& pictures) {
  nlohmann::json manifest = {{"pictures", nlohmann::json::array()}};
  for (const BuiltIn& p : pictures) {
    auto color = SmallPicture(p.rows);
    ASSERT_TRUE(ImageCodec::SavePng(folder + "/colorImage_" + p.name + ".png", *color));
    ASSERT_TRUE(ImageCodec::SavePng(folder + "/grayImage_" + p.name + ".png", *GrayOf(*color)));
    manifest["pictures"].push_back({{"name", p.name}, {"size", color->width()}, {"colors", 2}, {"locked", p.locked}});
  }
  std::ofstream(folder + "/library.json") << manifest.dump(2);
}

// A catalogue server: "/catalogue" answers `catalogue` (or `catalogueStatus`), and
// "/pics/NAME" the picture registered under NAME.
class CatalogueServer {
 public:
  CatalogueServer() {
    server.Server().Get("/catalogue", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      ++catalogueHits;
      secretKeys.push_back(req.has_header("secret-key") ? req.get_header_value("secret-key") : "<none>");
      res.status = catalogueStatus;
      res.set_content(catalogue, "application/json");
    });
    server.Server().Get(R"(/pics/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const std::string name = req.matches[1];
      ++pictureHits[name];
      auto it = pictures.find(name);
      if (it == pictures.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "image/png");
    });
    EXPECT_TRUE(server.Start());
  }
  std::string Url(const std::string& path) const { return server.Url(path); }

  // An entry whose two pictures are served, made from `rows`.
  nlohmann::json AddPicture(const std::string& name, const std::vector<std::string>& rows, bool locked = false) {
    auto color = SmallPicture(rows);
    std::lock_guard lock(mutex);
    pictures["c_" + name + ".png"] = ToString(Png(*color));
    pictures["g_" + name + ".png"] = ToString(Png(*GrayOf(*color)));
    return {{"itemName", name},
            {"colorImageUrl", Url("/pics/c_" + name + ".png")},
            {"grayImageUrl", Url("/pics/g_" + name + ".png")},
            {"videoToUnlock", locked}};
  }
  void SetCatalogue(const std::vector<nlohmann::json>& items) {
    nlohmann::json list = nlohmann::json::array();
    for (const nlohmann::json& i : items) list.push_back(i);
    std::lock_guard lock(mutex);
    catalogue = nlohmann::json{{"items", list}}.dump();
  }
  void SetCatalogueText(std::string text, int status = 200) {
    std::lock_guard lock(mutex);
    catalogue = std::move(text);
    catalogueStatus = status;
  }
  int Hits() {
    std::lock_guard lock(mutex);
    return catalogueHits;
  }
  std::vector<std::string> Keys() {
    std::lock_guard lock(mutex);
    return secretKeys;
  }

  test::LoopbackServer server;
  std::mutex mutex;
  std::string catalogue = R"({"items": []})";
  int catalogueStatus = 200;
  int catalogueHits = 0;
  std::vector<std::string> secretKeys;
  std::map<std::string, std::string> pictures;
  std::map<std::string, int> pictureHits;
};

class HomeTest : public ::testing::Test {
 protected:
  HomeTest() : picturesDir(MakeTempDir("tesserae-pictures")) {
    GameState::Reset();
    Log::ClearCaptured();
    // No adverts unless a test asks: an interstitial would cover the screen.
    config.ads.enabled = false;
  }
  ~HomeTest() override {
    hw.reset();
    GameState::Reset();
    std::error_code ec;
    std::filesystem::remove_all(picturesDir, ec);
  }

  // A world of its own before Build, so a test can put preferences or files in first.
  void MakeWorld(HeadlessOptions options = {}) { hw = std::make_unique<HeadlessWorld>(options); }
  // Builds the scene (and the world, if there is none yet); with `run`, also its first
  // two frames: the controller starts in the first and the items it made in the second.
  void Build(const std::vector<BuiltIn>& builtIns = DefaultBuiltIns(), bool run = true) {
    if (!hw) MakeWorld();
    WriteBuiltIns(picturesDir, builtIns);
    GameSceneOptions o;
    o.config = config;
    o.picturesFolder = picturesDir;
    o.rewardSeconds = 2;
    scene = BuildGameScene(world(), o);
    if (run) hw->Frames(2);
  }
  // Quits (store flushed) and starts the game again on the same data folder.
  void Relaunch() {
    hw->Restart();
    GameState::Reset();
    Build();
  }

  World& world() { return hw->world(); }
  GameController& controller() { return *GameController::instance; }
  Board& board() { return *scene.painting.board; }

  // Frames until no HTTP request is in flight and no card's copy is being made (and two
  // more, for what the replies start).
  void Settle() {
    auto busy = [this] {
      return hw->platform().http().InFlight() > 0 ||
             (GameController::instance && GameController::instance->cardPictures->busy());
    };
    for (int round = 0; round < 3; ++round) {
      for (long i = 0; i < 10'000'000 && busy(); ++i) {
        hw->Frames(1);
        std::this_thread::yield();
      }
      hw->Frames(2);
    }
  }

  // Frames until the board's snapshots are written and handed on.
  void WaitForSnapshots() {
    for (long i = 0; i < 10'000'000 && board().SavingSnapshot(); ++i) {
      hw->Frames(1);
      std::this_thread::yield();
    }
    ASSERT_FALSE(board().SavingSnapshot());
  }

  // The items of a grid (or the waiting holder), in sibling order.
  static std::vector<LibraryItem*> ItemsUnder(const Transform* parent) {
    std::vector<LibraryItem*> out;
    for (Transform* c : parent->children())
      if (auto* item = c->gameObject->GetComponent<LibraryItem>(); item && !c->gameObject->destroyed())
        out.push_back(item);
    return out;
  }
  std::vector<LibraryItem*> Library() { return ItemsUnder(&scene.home.libraryGrid->transform()); }
  std::vector<LibraryItem*> Waiting() { return ItemsUnder(scene.home.downloadingItemsTr); }
  static std::vector<std::string> NamesOf(const std::vector<LibraryItem*>& items) {
    std::vector<std::string> out;
    for (LibraryItem* i : items) out.push_back(i->itemName.empty() ? i->lItem.itemName : i->itemName);
    return out;
  }
  // The names of a grid's children, items and placeholders alike.
  static std::vector<std::string> ChildNames(GridLayoutGroup* grid) {
    std::vector<std::string> out;
    for (Transform* c : grid->transform().children())
      if (!c->gameObject->destroyed()) out.push_back(c->gameObject->name);
    return out;
  }
  LibraryItem* Item(const std::string& name) {
    for (LibraryItem* i : Library())
      if (i->itemName == name) return i;
    return nullptr;
  }

  // A tap at the centre of a UI object, as a player makes it.
  void TapUI(GameObject* o) {
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->activeInHierarchy()) << o->name << " is not shown";
    Vec2 c = o->transform().WorldRect().center();
    hw->Tap(c.x, static_cast<float>(world().screen.height) - c.y);
  }
  // Opens a library picture with a tap and lets the painting screen come up.
  void Open(const std::string& name) {
    LibraryItem* item = Item(name);
    ASSERT_NE(item, nullptr) << name;
    TapUI(item->gameObject());
    hw->Frames(1);
    ASSERT_TRUE(controller().IsPaintingShown()) << "the tap did not open " << name;
  }
  void Back() {
    TapUI(scene.painting.backButton->gameObject());
    hw->Frames(1);
  }

  // Selects the tile's number on the palette bar, then taps the tile.
  void PaintTile(int x, int y) {
    Tile t = board().TileAt(x, y);
    ASSERT_TRUE(t) << "no tile at " << x << ", " << y;
    if (GameState::selectedNumber != t.number()) {
      ASSERT_LT(static_cast<size_t>(t.number() - 1), scene.painting.bottomButtons->numButtons.size());
      TapUI(scene.painting.bottomButtons->numButtons[t.number() - 1]->gameObject());
      ASSERT_EQ(GameState::selectedNumber, t.number());
    }
    Vec3 o = board().transform().position();
    Vec3 s =
        scene.painting.boardCam->WorldToScreenPoint({o.x + (x + 0.5f) * Tile::size, o.y + (y + 0.5f) * Tile::size, 0});
    hw->Tap(s.x, static_cast<float>(world().screen.height) - s.y);
    ASSERT_TRUE(t.isPainted()) << "the tap did not paint " << x << ", " << y;
  }
  void PaintAll() {
    for (int x = 0; x < board().size; ++x)
      for (int y = 0; y < board().size; ++y)
        if (Tile t = board().TileAt(x, y); t && !t.isPainted()) PaintTile(x, y);
  }

  bool ShowsSprite(LibraryItem* item, const std::shared_ptr<Sprite>& sprite) {
    return item && sprite && item->image->sprite == sprite;
  }
  std::string ToastShown() { return Toast::instance ? Toast::instance->shownMessage() : std::string(); }

  std::string picturesDir;
  Config config;
  std::unique_ptr<HeadlessWorld> hw;
  GameScene scene;
};

}  // namespace tesserae::testing
