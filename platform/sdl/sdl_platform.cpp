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
//   - SDL_mixer sound, or a silent device when none opens; the sound files decoded by SDL_mixer
//   - SDL rumble, counted only without a device
//   - the preference store, data folder and HTTP client, as the null backend has
//   - headless: the same renderer on a software surface, rasterised when a screenshot reads it
//   - headless: no window, the null backend's audio recorder (game time), fixed 60 Hz steps
// Lacks:
//   - a file picker and a share sheet
//   - a safe area other than the whole screen
//   - several windows

#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/assets.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "platform/headless/headless_devices.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_font_metrics.h"
#include "platform/sdl/sdl_haptics.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_sound_decoder.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_prefs.h"
#endif

namespace tesserae {

namespace {
// A long stall (a window drag, a debugger) must not turn into one huge step.
constexpr float kMaxMeasuredStep = 0.25f;
constexpr int kMinimizedFrameRate = 10;
}  // namespace

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const SdlOptions& options, std::string* error) {
  std::unique_ptr<SdlPlatform> platform(new SdlPlatform(options));
  std::string reason;
  if (!platform->Start(reason)) {
    Log::Error("Couldn't start the SDL backend: " + reason);
    if (error) *error = reason;
    return nullptr;
  }
  return platform;
}

SdlPlatform::SdlPlatform(const SdlOptions& options) : options_(options) {}

bool SdlPlatform::Start(std::string& error) {
  const bool headless = options_.headless;
  if (headless) {
    // Nothing may reach for a display or a sound card; a caller's choice stays.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  // On a mobile run the mouse stands in for finger 0 (SDL sends it as touches).
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, options_.mobile ? "1" : "0");
  if (SDL_Init(headless ? 0 : SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  sdlStarted_ = true;
  if (TTF_Init() != 0)
    Log::Error(std::string("Couldn't start the font library: ") + TTF_GetError() + "; text will not be drawn");
  else
    ttfStarted_ = true;

  if (headless) {
    // Opaque 8-bit RGB: the software blender's fast path (the screen has no alpha).
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface_) {
      error = std::string("no offscreen surface: ") + SDL_GetError();
      return false;
    }
    sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
  } else {
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                               options_.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    if (!window_) {
      error = std::string("no window: ") + SDL_GetError();
      return false;
    }
    // Presents wait for the display's refresh where the driver offers it.
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdlRenderer_) {
    error = std::string("no renderer: ") + SDL_GetError();
    return false;
  }
  renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
  // Nobody looks at an offscreen frame until it is read back.
  renderer_->SetDrawEveryFrame(!headless);
  std::string font = options_.fontPath;
  if (font.empty())
    if (const char* env = std::getenv("TESSERAE_FONT"); env && *env) font = env;
  // The system's font first; the copy installed with the game where the system has none.
  if (font.empty() && !std::filesystem::exists(kDefaultFont)) font = Assets::FontFile("DejaVuSans.ttf");
  if (font.empty()) font = kDefaultFont;
  if (ttfStarted_) renderer_->glyphs().Open(font);
  fontMetrics_ = std::make_unique<SdlFontMetrics>(renderer_->glyphs());

  dataFolder_ = std::make_unique<DataFolder>(options_.dataDir);
  dataFolder_->Ensure();
#ifdef __EMSCRIPTEN__
  prefs_ = std::make_unique<PrefStore>(dataFolder_->Path("tesserae.db").value_or(std::string()), WebPrefs::Open());
#else
  prefs_ = std::make_unique<PrefStore>(dataFolder_->Path("tesserae.db").value_or(std::string()));
#endif
  prefs_->Load();
  http_ = std::make_unique<HttpClient>();
  world_ = std::make_unique<World>();
  World& w = *world_;
  w.application.isMobilePlatform = options_.mobile;
  if (headless) {
    audio_ = std::make_unique<HeadlessAudio>(w);
    haptics_ = std::make_unique<HeadlessHaptics>(w);
  } else {
    audio_ = SdlAudio::Open();
    if (!audio_) audio_ = std::make_unique<HeadlessAudio>(w);
    haptics_ = std::make_unique<SdlHaptics>();
  }
  // The sounds are decoded by the mixer, which must be open for it.
  soundDecoder_ = SdlSoundDecoder::Open();
  if (soundDecoder_) soundDecoder_->Install();
  input_ = std::make_unique<SdlInput>(w.input, options_.mobile);
  w.services.prefs = prefs_.get();
  w.services.http = http_.get();
  w.services.dataFolder = dataFolder_.get();
  w.services.audio = audio_.get();
  w.services.haptics = haptics_.get();
  w.services.renderer = renderer_.get();
  w.services.fontMetrics = fontMetrics_.get();
  PlayerPrefs::Bind(prefs_.get());
  UpdateScreen();

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(sdlRenderer_, &info);
  Log::Info(std::string(headless ? "Headless" : "Window") + " renderer " + (info.name ? info.name : "?") +
            ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? " with vsync" : "") + ", " + std::to_string(w.screen.width) +
            " x " + std::to_string(w.screen.height) + " pixels");
  return true;
}

SdlPlatform::~SdlPlatform() {
  if (world_) world_->Shutdown();
  if (http_) http_->Shutdown();
  world_.reset();
  if (prefs_ && PlayerPrefs::store() == prefs_.get()) PlayerPrefs::Bind(nullptr);
  input_.reset();
  haptics_.reset();
  soundDecoder_.reset();
  audio_.reset();
  fontMetrics_.reset();
  renderer_.reset();  // textures and fonts go before their renderer and library
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  if (ttfStarted_) TTF_Quit();
  if (sdlStarted_) SDL_Quit();
}

float SdlPlatform::step() const {
  if (options_.fixedStep > 0) return options_.fixedStep;
  return 1.0f / 60.0f;
}

namespace {
// A monitor's DPI is often reported loosely (or as a 96 placeholder): quarter steps,
// never below a pixel a CSS pixel.
float DefaultPixelRatio(float pixelScale, float ddpi) {
  const float ratio = pixelScale * ddpi / 96;
  return std::clamp(std::round(ratio * 4) / 4, 1.0f, 4.0f);
}
}  // namespace

void SdlPlatform::UpdateScreen() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(sdlRenderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  Screen& s = world_->screen;
  if (window_) {
    float ddpi = 0;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const float pixelScale = ww > 0 ? static_cast<float>(w) / ww : 1;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) != 0 || !(ddpi > 0)) ddpi = 96;
    s.dpi = ddpi * pixelScale;
    s.pixelRatio = options_.pixelRatio > 0 ? options_.pixelRatio : DefaultPixelRatio(pixelScale, ddpi);
  } else {
    s.pixelRatio = options_.pixelRatio > 0 ? options_.pixelRatio : 1;
  }
  if (s.width == w && s.height == h) return;
  s.width = w;
  s.height = h;
  s.safeArea = {0, 0, static_cast<float>(w), static_cast<float>(h)};
}

void SdlPlatform::UpdatePause() {
  renderer_->SetSuspended(minimized_);
  world_->SetPaused(minimized_ || focusLost_);
}

void SdlPlatform::PumpEvents() {
  int ww = 0, wh = 0;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  const Vec2 windowSize{static_cast<float>(ww), static_cast<float>(wh)};
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        if (!world_->application.quitRequested) world_->Quit(world_->application.exitCode);
        break;
      case SDL_DROPFILE:
        if (e.drop.file) {
          std::string path = e.drop.file;
          SDL_free(e.drop.file);
          if (onFileDropped) onFileDropped(path);
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        background_ = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        background_ = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateScreen();
        // What the window showed may be gone; the next frame is drawn even if unchanged.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          renderer_->Invalidate();
        // Focus is followed by its events only: a window that never had it (no
        // window manager) is not paused. A window brought back from the task bar
        // is the one being looked at, even where no focus event follows.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLost_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
          focusLost_ = false;
        break;
      default: {
        const Vec2 drawable{static_cast<float>(world_->screen.width), static_cast<float>(world_->screen.height)};
        input_->Handle(e, windowSize, drawable);
        break;
      }
    }
  }
  // Decided once all the events are in, so a window shown hidden-then-visible at
  // start-up never pauses the game for a moment.
  const Uint32 flags = SDL_GetWindowFlags(window_);
  minimized_ = background_ || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  UpdatePause();
}

bool SdlPlatform::RunFrame() {
  World& w = *world_;
  if (w.application.quitRequested) return false;
  if (window_) PumpEvents();
  if (w.application.quitRequested) return false;
  input_->Flush();
  UpdateScreen();

  float dt = step();
  const uint64_t now = SDL_GetPerformanceCounter();
  if (options_.fixedStep <= 0 && !options_.headless && lastTicks_ != 0) {
    const double seconds = static_cast<double>(now - lastTicks_) / static_cast<double>(SDL_GetPerformanceFrequency());
    dt = static_cast<float>(std::min<double>(seconds, kMaxMeasuredStep));
  }
  lastTicks_ = now;
  w.Step(dt);
  renderer_->Present();
  if (window_ && !options_.hostPacesFrames) WaitForNextFrame();
  return !w.application.quitRequested;
}

void SdlPlatform::RunFrames(long n) {
  for (long i = 0; i < n && RunFrame(); ++i) {
  }
}

void SdlPlatform::WaitForNextFrame() {
  const int fps = minimized_ ? kMinimizedFrameRate : world_->time.targetFrameRate;
  if (fps <= 0) return;
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t period = frequency / static_cast<uint64_t>(fps);
  const uint64_t now = SDL_GetPerformanceCounter();
  nextFrameTicks_ = nextFrameTicks_ == 0 ? now + period : nextFrameTicks_ + period;
  // Late by more than a frame: start counting again rather than rush to catch up.
  if (nextFrameTicks_ + period < now) nextFrameTicks_ = now;
  if (nextFrameTicks_ > now) SDL_Delay(static_cast<Uint32>((nextFrameTicks_ - now) * 1000 / frequency));
}

std::shared_ptr<Texture> SdlPlatform::Screenshot() { return renderer_->ReadPixels(); }

}  // namespace tesserae
