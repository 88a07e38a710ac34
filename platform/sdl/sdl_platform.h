// The SDL2 backend: a world with a real renderer, text, sound, input and haptics, in
// a window or (headless) on an offscreen software surface. Main and the automation
// script drive it a frame at a time:
//
//   auto platform = SdlPlatform::Create(options, &error);
//   while (platform->RunFrame()) {}        // events, one world step, draw, present
//   auto shot = platform->Screenshot();    // the last frame, row 0 at the bottom
//
// Implements:
//   - a resizable, high-DPI window titled "Tesserae"; the world's screen is its drawable size in pixels
//   - the frame cap from time.targetFrameRate (a delay to the next frame time), vsync where offered
//   - a frame drawn and presented only when it differs from the one on screen
//   - measured frame steps, or fixed ones (scripts, headless)
//   - window close and app termination: World::Quit
//   - minimise, hide, focus loss, background: app pause; restore, focus, foreground: resume
//   - mouse, wheel, touch and Escape input (SdlInput)
//   - SDL_mixer sound, or a silent device when none opens
//   - SDL rumble, counted only without a device
//   - the preference store, data folder and HTTP client, as the null backend has
//   - headless: the same renderer on a software surface, rasterised when a screenshot reads it
//   - headless: no window, the null backend's audio recorder (game time), fixed 60 Hz steps
// Lacks:
//   - a file picker and a share sheet
//   - a safe area other than the whole screen
//   - several windows
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/data_folder.h"
#include "engine/http_client.h"
#include "engine/pref_store.h"
#include "engine/world.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace tesserae {

class AudioDevice;
class Haptics;
class SdlFontMetrics;
class SdlInput;
class SdlRenderer;
class SdlSoundDecoder;
class Texture;

struct SdlOptions {
  bool headless = false;
  bool mobile = false;  // touch input paths, pinch zoom
  // Window: its size in screen units (pixels at 100 % scaling). Headless: the screen
  // in pixels.
  int width = 540;
  int height = 960;
  std::string dataDir;   // empty: the usual data folder
  std::string fontPath;  // empty: $TESSERAE_FONT, else DejaVu Sans
  // Game seconds a frame; 0 measures the wall clock (a window) or takes 1/60 (headless).
  float fixedStep = 0;
  // The caller runs a frame when the host asks (a browser's animation frames), so
  // RunFrame never waits for the next frame time.
  bool hostPacesFrames = false;
  // Screen pixels a CSS pixel; 0 takes it from the window (its drawable's scale times
  // the display's DPI over 96), or 1 headless.
  float pixelRatio = 0;
  std::string title = "Tesserae";
};

class SdlPlatform {
 public:
  static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  // Null, with the reason in `error`, when SDL, the window or the renderer cannot
  // start. Only one platform may live at a time (SDL is process-wide).
  static std::unique_ptr<SdlPlatform> Create(const SdlOptions& options, std::string* error = nullptr);
  ~SdlPlatform();
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  World& world() { return *world_; }
  // A file dropped on the window (its path), heard on the main thread.
  std::function<void(const std::string& path)> onFileDropped;
  PrefStore& prefs() { return *prefs_; }
  DataFolder& dataFolder() { return *dataFolder_; }
  HttpClient& http() { return *http_; }
  AudioDevice& audio() { return *audio_; }
  Haptics& haptics() { return *haptics_; }
  bool headless() const { return options_.headless; }
  // The step a frame advances when fixed (scripts count frames with it); 1/60 else.
  float step() const;

  // Handles pending events, runs one world step (which draws), presents the frame
  // and waits for the next frame time. False once the world has quit.
  bool RunFrame();
  void RunFrames(long n);
  // The last frame drawn, row 0 at the bottom; null before the first frame.
  std::shared_ptr<Texture> Screenshot();

 private:
  explicit SdlPlatform(const SdlOptions& options);
  bool Start(std::string& error);
  void PumpEvents();
  void UpdateScreen();
  void UpdatePause();
  void WaitForNextFrame();

  SdlOptions options_;
  bool sdlStarted_ = false;
  bool ttfStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // headless target
  std::unique_ptr<DataFolder> dataFolder_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<SdlFontMetrics> fontMetrics_;
  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<SdlSoundDecoder> soundDecoder_;
  std::unique_ptr<Haptics> haptics_;
  std::unique_ptr<SdlInput> input_;
  bool minimized_ = false;
  bool background_ = false;  // a phone sent the app to the background
  bool focusLost_ = false;
  uint64_t lastTicks_ = 0;
  uint64_t nextFrameTicks_ = 0;
};

}  // namespace tesserae
