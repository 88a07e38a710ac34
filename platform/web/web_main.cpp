// The game in a web page: the SDL2 backend on the page's canvas, its frames run by the
// browser (emscripten_set_main_loop on animation frames, never a blocking loop).
//
// Implements:
//   - the run options from the page (site/pre.js): data folder on IndexedDB, the
//     config.json served beside the page, --mobile where the page is touched
//   - the canvas at the device pixel ratio, following resize and orientation (SDL)
//   - touch on the mobile paths, mouse and wheel on the desktop ones (SdlInput)
//   - Escape and the browser's back gesture as the game's back
//   - the page hidden or left: the game's pause, the store committed and the data
//     folder written back; the store's records are written as keys change anyway
//     (web_prefs.h), since a closing page may not finish what it starts
//   - fetch() for HTTP, the page's file chooser, Web Share or a download, vibration
//   - for tests and tools: the state dump, the board's tiles and a tile's screen
//     point, from the page
// Lacks:
//   - the automation script (the page is driven by real input instead)
//   - a --picture start (no files beside a page)

#include <SDL.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/access_snapshot.h"
#include "app/dump.h"
#include "app/game_app.h"
#include "app/run_options.h"
#include "audio/music.h"
#include "board/board.h"
#include "board/tile.h"
#include "engine/assets.h"
#include "engine/image_codec.h"
#include "engine/job_runner.h"
#include "engine/log.h"
#include "engine/picture_scan.h"
#include "engine/world.h"
#include "library/completion_extras.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/web/web_file_picker.h"
#include "platform/web/web_haptics.h"
#include "platform/web/web_share_sheet.h"
#include "platform/web/web_storage.h"
#include "services/accessibility_settings.h"
#include "services/print_sheet.h"
#include "services/time_lapse_gif.h"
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

// The page's own work a frame (events, the game's step and its draw calls), apart
// from what the browser does after it; read by tools/figures through the page.
struct FrameStats {
  long frames = 0;
  double totalMs = 0;
  double maxMs = 0;
} frameStats;

void Frame() {
  if (!game || !game->platform) return;
  const double start = emscripten_get_now();
  const bool running = game->platform->RunFrame();
  const double spent = emscripten_get_now() - start;
  ++frameStats.frames;
  frameStats.totalMs += spent;
  frameStats.maxMs = std::max(frameStats.maxMs, spent);
  if (!running) {
    emscripten_cancel_main_loop();
    WebStorage::SyncNow();
    return;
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

// Music track `track` (1 to 3) has been fetched into the sounds folder, after the home
// screen: it starts if it is the one that should be playing.
extern "C" EMSCRIPTEN_KEEPALIVE void tesserae_web_music_arrived(int track) {
  if (Music::instance && track >= 1 && track <= 3) Music::instance->TrackArrived(static_cast<Music::Type>(track));
}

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

// Whether the store has changes not yet flushed (the page then waits to call itself
// stored).
extern "C" EMSCRIPTEN_KEEPALIVE int tesserae_web_store_dirty() {
  return game && game->platform && game->platform->prefs().Dirty() ? 1 : 0;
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

// What the page's screen-reader layer reads: AccessSnapshot as JSON text.
extern "C" EMSCRIPTEN_KEEPALIVE char* tesserae_web_access() {
  static std::string text;
  text = game && game->platform ? AccessSnapshot::Take(game->platform->world())
                                      .ToJson()
                                      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                : std::string("{}");
  return text.data();
}

// A press of one of the open dialog's buttons from the page's own buttons; 1 when
// there was one of that name.
extern "C" EMSCRIPTEN_KEEPALIVE int tesserae_web_access_press(const char* name) {
  return game && game->platform && name && AccessSnapshot::Press(game->platform->world(), name) ? 1 : 0;
}

// The browser's prefers-reduced-motion, at start and whenever it changes.
extern "C" EMSCRIPTEN_KEEPALIVE void tesserae_web_reduced_motion(int reduced) {
  AccessibilitySettings::SetSystemReducedMotion(reduced != 0);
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

// Every tile of the open board as [x, y, number, painted], x and y picture pixels
// from the bottom-left, in the order of the dump's tileStatus; "[]" without a board.
extern "C" EMSCRIPTEN_KEEPALIVE char* tesserae_web_tiles() {
  static std::string text;
  nlohmann::json tiles = nlohmann::json::array();
  if (Board* b = Board::instance; b && b->gameObject() && b->gameObject()->activeInHierarchy()) {
    std::vector<std::pair<int, nlohmann::json>> byIndex;
    for (int x = 0; x < b->size; ++x)
      for (int y = 0; y < b->size; ++y)
        if (Tile t = b->TileAt(x, y)) byIndex.push_back({t.index(), {x, y, t.number(), t.isPainted()}});
    std::sort(byIndex.begin(), byIndex.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [index, tile] : byIndex) tiles.push_back(std::move(tile));
  }
  text = tiles.dump();
  return text.data();
}

// The frames run since the last call, as {"frames", "meanMs", "maxMs"}; then starts
// counting again.
extern "C" EMSCRIPTEN_KEEPALIVE char* tesserae_web_frame_stats() {
  static std::string text;
  const FrameStats f = std::exchange(frameStats, FrameStats{});
  text =
      nlohmann::json{{"frames", f.frames}, {"meanMs", f.frames ? f.totalMs / f.frames : 0}, {"maxMs", f.maxMs}}.dump();
  return text.data();
}

// Opens the open board's picture again, as the board benchmark does natively: the
// enabling routine (scan, palette, tiles, layers) and one game step, which draws.
// Returns {"enablingMs", "openMs"}; "{}" without a board.
extern "C" EMSCRIPTEN_KEEPALIVE char* tesserae_web_time_open() {
  static std::string text = "{}";
  Board* b = Board::instance;
  if (!game || !game->platform || !b || !b->gameObject() || !b->gameObject()->activeInHierarchy()) return text.data();
  World& world = game->platform->world();
  b->ResetVariables();
  world.Step(game->platform->step());  // the old layers go at the end of a frame
  const double start = emscripten_get_now();
  b->RunEnablingRoutine();
  const double enabled = emscripten_get_now();
  world.Step(game->platform->step());
  const double end = emscripten_get_now();
  text = nlohmann::json{{"enablingMs", enabled - start}, {"openMs", end - start}}.dump();
  return text.data();
}

// Runs one export of the open board's picture (0 the GIF, of every tile painted in a
// shuffled order; 1 the printable sheet; 2 the clean PNG) step by step here, as the
// runner does where there are no threads, and times its steps; nothing is shared.
// Beside it, the whole of the work a single step did before exports were cut into
// steps. Returns {"steps", "longestStepMs", "totalMs", "wholeMs"}; "{}" without a board.
extern "C" EMSCRIPTEN_KEEPALIVE char* tesserae_web_time_export_steps(int which) {
  static std::string text;
  text = "{}";
  Board* b = Board::instance;
  if (!game || !game->platform || !b || !b->colorImage || which < 0 || which > 2) return text.data();
  World& world = game->platform->world();
  std::shared_ptr<const Texture> color = b->colorImage;
  std::vector<uint32_t> order;
  if (which == 0) {
    order.resize(PictureScan::CountTiles(*color));
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(9));
  }
  std::unique_ptr<BackgroundJob> job = which == 0   ? CompletionExtras::GifJobFor(world, color, nullptr, order)
                                       : which == 1 ? CompletionExtras::SheetJobFor(world, color)
                                                    : CompletionExtras::PngJobFor(world, color);
  int steps = 0;
  double longest = 0;
  const double start = emscripten_get_now();
  for (bool more = true; more; ++steps) {
    const double t = emscripten_get_now();
    more = job->Step();
    longest = std::max(longest, emscripten_get_now() - t);
  }
  const double total = emscripten_get_now() - start;
  job.reset();
  const double wholeStart = emscripten_get_now();
  if (which == 0)
    TimeLapseGif::FromRecording(*color, nullptr, order, TimeLapseGif::kMaxUpscaledSide);
  else if (which == 1)
    PrintSheet::Make(*color, "sheet", PrintSheet::Paper::A4);
  else
    ImageCodec::EncodePng(*color);
  const double whole = emscripten_get_now() - wholeStart;
  text = nlohmann::json{{"steps", steps}, {"longestStepMs", longest}, {"totalMs", total}, {"wholeMs", whole}}.dump();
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
  s.pixelRatio = o.pixelRatio;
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
