// The game in a web page: the SDL2 backend on the page's canvas, its frames run by the
// browser (emscripten_set_main_loop on animation frames, never a blocking loop).
//
// Implements:
//   - the run options from the page (site/pre.js): data folder on IndexedDB, the
//     config.json served beside the page, --mobile where the page is touched
//   - the canvas at the device pixel ratio, following resize and orientation (SDL)
//   - touch on the mobile paths, mouse and wheel on the desktop ones (SdlInput)
//   - Escape and the browser's back gesture as the game's back
//   - the page hidden or left: the game's pause, the store flushed and written back
//   - fetch() for HTTP, the page's file chooser, Web Share or a download, vibration
//   - for tests and tools: the state dump and a tile's screen point, from the page
// Lacks:
//   - the automation script (the page is driven by real input instead)
//   - a --picture start (no files beside a page)

#include <SDL.h>
#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "app/dump.h"
#include "app/game_app.h"
#include "app/run_options.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/world.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/web/web_file_picker.h"
#include "platform/web/web_haptics.h"
#include "platform/web/web_share_sheet.h"
#include "platform/web/web_storage.h"
#include "services/toast.h"

using namespace tesserae;

namespace {

constexpr const char* kAssets = "/assets";
constexpr const char* kFont = "/assets/fonts/DejaVuSans.ttf";
constexpr float kStorageToastSeconds = 4;

// Hands the picker's answers to the game once a frame, on the main loop.
class WebPickerPump : public Component {
 public:
  WebFilePicker* picker = nullptr;

 protected:
  void Update() override {
    if (picker) picker->Poll();
  }
};

// Everything the page's game is made of; it lives as long as the page.
struct WebGame {
  GameApp app;  // outlives the world, which holds its picker and share sheet
  std::unique_ptr<SdlPlatform> platform;
  std::unique_ptr<WebFilePicker> picker;
  std::unique_ptr<WebShareSheet> share;
  std::unique_ptr<WebHaptics> haptics;
};
WebGame* game = nullptr;

extern "C" void tesserae_web_link_sdl_helpers();  // site/library.js

// clang-format off
EM_JS(void, tesserae_web_started, (), { if (Module.tesseraeStarted) Module.tesseraeStarted(); });
EM_JS(void, tesserae_web_failed, (const char* reason), {
  if (Module.tesseraeFailed) Module.tesseraeFailed(UTF8ToString(reason));
});
// clang-format on

void Frame() {
  if (!game || !game->platform) return;
  if (!game->platform->RunFrame()) {
    emscripten_cancel_main_loop();
    WebStorage::SyncNow();
  }
}

void PushKey(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
}

int Fail(const std::string& reason) {
  Log::Error(reason);
  tesserae_web_failed(reason.c_str());
  return 1;
}

}  // namespace

// ---- the page's calls (site/pre.js and the tests) ----

// The browser's back gesture: the game's back, as Escape is.
extern "C" EMSCRIPTEN_KEEPALIVE void tesserae_web_back() {
  PushKey(SDL_KEYDOWN);
  PushKey(SDL_KEYUP);
}

// The page was hidden (another tab, the phone's home screen) or is being left: the
// game pauses now, since no frame runs while hidden, and its store is flushed.
extern "C" EMSCRIPTEN_KEEPALIVE void tesserae_web_hidden(int hidden) {
  if (!game || !game->platform) return;
  if (hidden) game->platform->world().SetPaused(true);
}

// The state dump of the automation script's `dump`, as JSON text (the caller frees it).
extern "C" EMSCRIPTEN_KEEPALIVE char* tesserae_web_dump() {
  if (!game || !game->platform) return nullptr;
  std::string text =
      Dump::Build(game->platform->world()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  char* out = static_cast<char*>(malloc(text.size() + 1));
  if (out) memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The screen point (drawable pixels, origin top-left) of picture pixel (x, y) of the
// open board, as "x y"; empty when no board shows that tile.
extern "C" EMSCRIPTEN_KEEPALIVE char* tesserae_web_tile_point(int x, int y) {
  static std::string text;
  text.clear();
  if (game && game->platform)
    if (auto p = BoardTileScreenPosition(x, y))
      text = std::to_string(p->x) + " " + std::to_string(game->platform->world().screen.height - p->y);
  return text.data();
}

int main(int argc, char** argv) {
  tesserae_web_link_sdl_helpers();
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = ParseRunOptions(args);
  if (!parsed.options) return Fail("The page's run options are wrong: " + parsed.error);
  const RunOptions& o = *parsed.options;

  Assets::SetRoot(kAssets);
  game = new WebGame();  // the page keeps it; there is no exit to free it at
  SdlOptions s;
  s.mobile = o.mobile;
  s.dataDir = o.dataDir.empty() ? WebStorage::kFolder : o.dataDir;
  s.fontPath = o.fontFile.empty() ? kFont : o.fontFile;
  s.hostPacesFrames = true;
  std::string error;
  game->platform = SdlPlatform::Create(s, &error);
  if (!game->platform) return Fail("The game could not start in this browser: " + error);
  Log::SetFile(game->platform->dataFolder().Path("log.txt").value_or(std::string()));
  World& world = game->platform->world();
  if (!game->app.Start(world, o, error)) return Fail("The game could not start: " + error);

  game->picker = std::make_unique<WebFilePicker>();
  game->share = std::make_unique<WebShareSheet>(world);
  game->haptics = std::make_unique<WebHaptics>();
  world.services.filePicker = game->picker.get();
  world.services.shareSheet = game->share.get();
  world.services.haptics = game->haptics.get();
  GameObject* pump = world.CreateObject("WebFilePicker");
  pump->AddComponent<WebPickerPump>()->picker = game->picker.get();
  world.DontDestroyOnLoad(pump);

  WebStorage& storage = WebStorage::instance();
  storage.onFirstFailure = [](const std::string&) {
    if (Toast::instance)
      Toast::instance->ShowMessage("Progress can't be kept: this browser's storage is unavailable or full",
                                   kStorageToastSeconds);
  };
  storage.Start();

  tesserae_web_started();
  emscripten_set_main_loop(Frame, 0, false);
  return 0;
}
