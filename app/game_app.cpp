/*
 * Turns parsed run options into a running game. Start reads the configuration and decodes the
 * command-line picture first, and only then touches the world: it adds the file picker, the share
 * sheet, the scene and two dump providers, in that order. A picture that loaded goes into
 * GameState before the controller is sent to the painting screen. The board dump and the tile
 * look-up both read Board::instance when they are called, so they answer for whichever board is
 * showing then.
 */
#include "app/game_app.h"

#include <array>
#include <bit>
#include <cctype>
#include <filesystem>
#include <new>

#include "app/desktop_file_picker.h"
#include "app/desktop_share_sheet.h"
#include "app/dump.h"
#include "app/game_scene.h"
#include "board/board.h"
#include "board/tile.h"
#include "create/create_manager.h"
#include "dialogs/dialog_controller.h"
#include "engine/camera.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/page_populate.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "library/l_item.h"
#include "library/library_item.h"
#include "services/game_config.h"
#include "services/game_state.h"
#include "services/toast.h"

namespace tesserae {

namespace {

constexpr float kNoChooserToastSeconds = 4;

nlohmann::json ColorJson(Color c) { return {c.r, c.g, c.b, c.a}; }

// With no active board only "board": null is written, and "screen" keeps what an earlier provider
// put there.
void DumpBoard(World&, nlohmann::json& d) {
  Board* b = Board::instance;
  if (!b || !b->gameObject() || !b->gameObject()->activeInHierarchy()) {
    d["board"] = nullptr;
    return;
  }
  d["screen"] = "painting";
  nlohmann::json j;
  j["item"] = GameState::libraryItemName;
  j["size"] = b->size;
  j["colors"] = nlohmann::json::array();
  for (Color c : b->colors) j["colors"].push_back(ColorJson(c));
  j["selectedNumber"] = GameState::selectedNumber;
  std::string digits;
  // One digit a tile: 0 stays 0 and any other status becomes 1, so statuses 0, 3, 1 give "011".
  for (int s : b->TileStatus()) digits += static_cast<char>('0' + (s != 0));
  j["tileStatus"] = digits;
  j["numTiles"] = nlohmann::json::object();
  for (auto& [number, count] : b->numTiles) j["numTiles"][std::to_string(number)] = count;
  j["isGameComplete"] = b->isGameComplete;
  j["zoom"] = b->zoom;
  if (b->boardCam) {
    j["cameraSize"] = b->boardCam->orthographicSize;
    Vec3 p = b->boardCam->transform().position();
    j["cameraPosition"] = {p.x, p.y};
  }
  j["errorTiles"] = b->ErrorCount();
  // A tile's edge at the closest zoom, in CSS px, and where the palette runs.
  const Screen& screen = b->world().screen;
  // An orthographic size is half the view's height in world units, so height / (2 * size) is
  // screen pixels a unit. With a height of 1600, a smallest size of 4 and a ratio of 2, a tile 1
  // unit wide is 200 screen pixels, or 100 CSS px. The test keeps out a division by zero; the
  // member is then missing.
  if (b->minOrthographicSize > 0 && screen.pixelRatio > 0)
    j["closestTileCssPx"] =
        Tile::size * static_cast<float>(screen.height) / (2 * b->minOrthographicSize) / screen.pixelRatio;
  j["paletteSide"] = b->GetBottomInfo().side;
  d["board"] = j;
}

// Open dialogs, top last; the completion dialog counts as one while it shows.
void DumpDialogs(World&, nlohmann::json& d) {
  nlohmann::json list = nlohmann::json::array();
  if (DialogController::instance)
    for (const std::string& n : DialogController::instance->OpenDialogNames()) list.push_back(n);
  // The "home" provider writes this member, so it has to run before this one; contains() covers a
  // dump in which it wrote nothing.
  if (d.contains("completeDialog") && d["completeDialog"] == true) list.push_back("Complete");
  d["dialogs"] = list;
}

// The grey picture of a colour one, as a created puzzle gets it.
std::shared_ptr<Texture> GreyOf(const Texture& color) {
  // One plain pass over the pixels: a clamped read and a versioned write a pixel
  // cost 18 ms at 1024².
  // A picture has few colours: each one's grey is worked out once, in a small table by
  // the colour's hash (the float maths a pixel was most of the pass at 4096²).
  std::vector<Color32> pixels;
  ReservePopulated(pixels, color.GetPixels32().size());
  // Running out of memory here throws bad_alloc, which Start treats like a picture that is too
  // large.
  pixels.resize(color.GetPixels32().size());
  const Color32* in = color.GetPixels32().data();
  struct Seen {
    // 0 is a possible pixel value, not a mark for an empty slot, so a fresh entry has to hold the
    // right grey for it already.
    uint32_t colour = 0;
    Color32 gray = CreateManager::Gray({});
  };
  std::array<Seen, 256> seen{};
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t c = std::bit_cast<uint32_t>(in[i]);
    // The top 8 bits of the 32-bit product pick the slot, so the index stays within 0 to 255. A
    // colour value of 1 gives 0x9E, slot 158; a value of 2 wraps round to 0x3C, slot 60.
    Seen& s = seen[(c * 0x9E3779B1u) >> 24];
    // Two colours can share a slot. The whole colour is compared, so a clash costs a second
    // calculation but cannot give the wrong grey.
    if (s.colour != c) s = {c, CreateManager::Gray(in[i])};
    pixels[i] = s.gray;
  }
  return Texture::FromPixels(color.width(), color.height(), std::move(pixels));
}

// `t` is used at once and must not be null. Start meets this: wherever `color` is still set,
// `grey` was loaded or made.
std::shared_ptr<Sprite> SpriteOf(std::shared_ptr<Texture> t, const std::string& name) {
  t->filterMode = FilterMode::Point;
  auto s = Sprite::Create(t);
  if (s) s->name = name;
  return s;
}

// Hands the picker's answers to the game once a frame, on the main thread.
class PickerPump : public Component {
 public:
  // Not owned: GameApp holds the picker, which has to outlive the frames this component runs in.
  DesktopFilePicker* picker = nullptr;

 protected:
  void Update() override {
    if (picker) picker->Poll();
  }
};

}  // namespace

GameApp::GameApp() = default;
GameApp::~GameApp() { Dump::RemoveProvider("board"); }

std::optional<Vec2> BoardTileScreenPosition(int x, int y) {
  Board* b = Board::instance;
  if (!b || !b->boardCam || !b->gameObject()->activeInHierarchy() || x < 0 || y < 0 || x >= b->size || y >= b->size)
    return std::nullopt;
  // Asked only once x and y are known to lie in 0 to size - 1. A pixel without a tile gives no
  // position either.
  if (b->TileAt(x, y)) {
    // The half moves from the tile's corner to its centre: pixel 3 is 3.5 tile sides from the
    // board's origin. The board's transform turns that into a world point, and the board camera
    // into a screen point.
    Vec3 world = b->transform().TransformPoint({(x + 0.5f) * Tile::size, (y + 0.5f) * Tile::size, 0});
    Vec3 s = b->boardCam->WorldToScreenPoint(world);
    return Vec2{s.x, s.y};
  }
  return std::nullopt;
}

// False is returned only before the first object is created, so a failed start leaves the world as
// it was.
bool GameApp::Start(World& world, const RunOptions& o, std::string& error) {
  ConfigLoadResult config = GameConfig::LoadConfig(o.configFile);
  if (!config.config) {
    error = config.error;
    return false;
  }
  // --picture: both files are checked before anything is built.
  // A picture too large to paint is not a broken command line: the game starts on
  // the home screen with the same toast the library gives.
  std::shared_ptr<Texture> color, grey;
  // Set in two cases: the decoder reports the size, or memory runs out while the grey picture is
  // made.
  bool tooLarge = false;
  std::string pictureName;
  if (!o.picture.empty()) {
    const char* refused = nullptr;
    // Only the stem is passed on: "art/cat.png" is judged as "cat". An empty result means the name
    // was refused, with the reason left in `refused`.
    pictureName = LItem::FilePictureName(std::filesystem::path(o.picture[0]).stem().string(), refused);
    if (!pictureName.size()) {
      error = "couldn't use the picture " + o.picture[0] + ": " + refused;
      return false;
    }
    const uint64_t maxTiles = static_cast<uint64_t>(config.config->maxTiles);
    auto c = ImageCodec::LoadFile(o.picture[0], maxTiles);
    if (!c && !c.tooLarge) {
      error = "couldn't open the picture " + o.picture[0] + ": " + c.error;
      return false;
    }
    tooLarge = c.tooLarge;
    color = c.texture;
    if (color && o.picture.size() > 1) {
      auto g = ImageCodec::LoadFile(o.picture[1], maxTiles);
      // Stricter than for the colour picture: here a failure of whatever kind, size included, ends
      // the start.
      if (!g) {
        error = "couldn't open the grey picture " + o.picture[1] + ": " + g.error;
        return false;
      }
      grey = g.texture;
    } else if (color) {
      try {
        grey = GreyOf(*color);
      } catch (const std::bad_alloc&) {
        color = nullptr;
        tooLarge = true;
      }
    }
  }

  DesktopFilePickerOptions pickerOptions;
  pickerOptions.useSystemChooser = !o.headless;
  pickerOptions.onNoChooser = [] {
    if (Toast::instance) Toast::instance->ShowMessage(DesktopFilePicker::kNoChooserMessage, kNoChooserToastSeconds);
  };
  auto picker = std::make_unique<DesktopFilePicker>(pickerOptions);
  GameObject* pump = world.CreateObject("FilePicker");
  pump->AddComponent<PickerPump>()->picker = picker.get();
  // Building the scene below replaces the root objects that are not kept, which would take the
  // pump with it.
  world.DontDestroyOnLoad(pump);
  picker_ = std::move(picker);
  share_ = std::make_unique<DesktopShareSheet>(world);
  world.services.filePicker = picker_.get();
  world.services.shareSheet = share_.get();

  GameSceneOptions scene;
  scene.config = *config.config;
  BuildGameScene(world, scene);
  // Added after the scene has added its own providers, because the order counts: DumpBoard
  // overwrites the "screen" the home provider wrote, and DumpDialogs reads its "completeDialog".
  Dump::AddProvider("board", DumpBoard);
  Dump::AddProvider("dialogs", DumpDialogs);

  // Told only now because the toast comes into being with the scene.
  if (tooLarge) {
    Log::Error("--picture " + o.picture[0] + " is too large to paint; starting on the home screen");
    if (Toast::instance) Toast::instance->ShowMessage(GameController::kPictureTooLarge, LibraryItem::kToastSeconds);
  }
  if (color) {
    // GotoMainScreen takes no arguments, so the pictures and the name have to be in GameState
    // before it is called.
    GameState::colorImage = SpriteOf(color, pictureName);
    GameState::grayImage = SpriteOf(grey, pictureName);
    GameState::libraryItemName = pictureName;
    if (GameController::instance) GameController::instance->GotoMainScreen();
  }
  return true;
}

void GameApp::PrepareScriptHost(ScriptHost& host) { host.tileLocator = BoardTileScreenPosition; }

void GameApp::OnFileDropped(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte can be.
  // ".PNG" becomes ".png" here.
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") {
    Log::Info("Dropped file is not a PNG or JPEG; ignored: " + path);
    return;
  }
  // The cast gives null before Start, while there is no picker, and for a picker of another type;
  // the drop then does nothing.
  if (auto* picker = dynamic_cast<DesktopFilePicker*>(picker_.get())) picker->AnswerPending(path);
}

}  // namespace tesserae
