// The tesserae executable: picks the backend and runs the game's frame loop.
//
// With the SDL backend built in, a window (or, with --headless, the same renderer on
// an offscreen surface); without it, the null backend, which draws nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "app/script_runner.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "platform/headless/headless_platform.h"
#ifdef TESSERAE_HAVE_SDL
#include "platform/sdl/sdl_platform.h"
#endif

using namespace tesserae;

namespace {

// Until the game's screens are wired in: a title over a small mosaic, enough to see
// that the window, text, colours and screenshots work.
void BuildFirstFrame(World& world) {
  auto* camera = world.CreateObject("Main Camera")->AddComponent<Camera>();
  camera->backgroundColor = {0.96f, 0.94f, 0.90f, 1};

  GameObject* canvas = world.CreateUIObject("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>();
  GameObject* background = world.CreateUIObject("Background", canvas);
  background->transform().Stretch();
  background->AddComponent<Image>()->color = {0.98f, 0.96f, 0.92f, 1};

  GameObject* title = world.CreateUIObject("Title", canvas);
  Transform& tt = title->transform();
  tt.anchorMin = {0, 1};
  tt.anchorMax = {1, 1};
  tt.pivot = {0.5f, 1};
  tt.anchoredPosition = {0, -260};
  tt.sizeDelta = {0, 220};
  auto* text = title->AddComponent<Text>();
  text->text = "Tesserae";
  text->fontSize = 150;
  text->color = {0.17f, 0.20f, 0.26f, 1};

  const Color palette[] = {{0.93f, 0.42f, 0.35f, 1},
                           {0.98f, 0.74f, 0.31f, 1},
                           {0.40f, 0.72f, 0.55f, 1},
                           {0.31f, 0.55f, 0.80f, 1},
                           {0.58f, 0.45f, 0.74f, 1}};
  constexpr int kSide = 6;
  constexpr float kCell = 130, kGap = 10;
  const float origin = -(kSide * kCell + (kSide - 1) * kGap) / 2;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int number = (x * 3 + y * 2 + (x * y) % 3) % 5;
      GameObject* tile = world.CreateUIObject("Tile", canvas);
      Transform& t = tile->transform();
      t.pivot = {0, 0};
      t.sizeDelta = {kCell, kCell};
      t.anchoredPosition = {origin + x * (kCell + kGap), origin + y * (kCell + kGap) - 80};
      const bool painted = (x + y) % 4 != 0;
      tile->AddComponent<Image>()->color = painted ? palette[number] : Color{0.86f, 0.86f, 0.88f, 1};
      if (!painted) {
        GameObject* label = world.CreateUIObject("Number", tile);
        label->transform().Stretch();
        auto* digit = label->AddComponent<Text>();
        digit->text = std::to_string(number + 1);
        digit->fontSize = 64;
        digit->color = {0.35f, 0.35f, 0.38f, 1};
      }
    }
  }
}

bool SaveScreenshot(const std::shared_ptr<Texture>& shot, const std::string& path) {
  if (!shot) {
    Log::Error("No frame to save as " + path + ": this backend draws nothing");
    return false;
  }
  return ImageCodec::SavePng(path, *shot);
}

#ifdef TESSERAE_HAVE_SDL
int RunSdl(const RunOptions& o) {
  SdlOptions s;
  s.headless = o.headless;
  s.mobile = o.mobile;
  if (o.sizeGiven) {
    s.width = o.width;
    s.height = o.height;
  } else if (o.headless) {
    s.width = 1080;  // a phone's screen
    s.height = 1920;
  }
  s.dataDir = o.dataDir;
  s.fontPath = o.fontFile;
  // A script counts frames, so each must be the same length of game time.
  if (o.headless || !o.scriptFile.empty()) s.fixedStep = 1.0f / 60.0f;
  std::string error;
  auto platform = SdlPlatform::Create(s, &error);
  if (!platform) {
    std::fprintf(stderr, "tesserae: %s%s\n", error.c_str(), o.headless ? "" : " (try --headless)");
    return 1;
  }
  Log::SetFile(platform->dataFolder().Path("log.txt").value_or(std::string()));
  World& world = platform->world();
  BuildFirstFrame(world);

  int code = 0;
  if (!o.scriptFile.empty()) {
    ScriptHost host;
    host.world = &world;
    host.step = platform->step();
    host.runFrame = [&] { platform->RunFrame(); };
    host.screenshot = [&] { return platform->Screenshot(); };
    std::string scriptError;
    code = ScriptRunner::RunFile(host, o.scriptFile, scriptError);
    if (code != 0) std::fprintf(stderr, "tesserae: %s\n", scriptError.c_str());
  } else {
    for (long f = 0; (o.frames < 0 || f < o.frames) && platform->RunFrame(); ++f) {
    }
  }
  if (!o.screenshotFile.empty() && !SaveScreenshot(platform->Screenshot(), o.screenshotFile) && code == 0) code = 1;
  if (code == 0) code = world.application.exitCode;
  if (!world.application.quitRequested) world.Quit(code);
  return code;
}
#else
int RunNull(const RunOptions& o) {
  HeadlessOptions h;
  h.dataDir = o.dataDir;
  h.mobile = o.mobile;
  if (o.sizeGiven) {
    h.width = o.width;
    h.height = o.height;
  }
  HeadlessPlatform platform(h);
  Log::SetFile(platform.dataFolder().Path("log.txt").value_or(std::string()));
  World& world = platform.world();
  BuildFirstFrame(world);
  int code = 0;
  if (!o.scriptFile.empty()) {
    ScriptHost host;
    host.world = &world;
    host.step = platform.step();
    host.runFrame = [&] { platform.RunFrames(1); };
    std::string scriptError;
    code = ScriptRunner::RunFile(host, o.scriptFile, scriptError);
    if (code != 0) std::fprintf(stderr, "tesserae: %s\n", scriptError.c_str());
  } else {
    for (long f = 0; (o.frames < 0 || f < o.frames) && !world.application.quitRequested; ++f)
      world.Step(platform.step());
  }
  if (!o.screenshotFile.empty()) {
    SaveScreenshot(nullptr, o.screenshotFile);
    if (code == 0) code = 1;
  }
  if (code == 0) code = world.application.exitCode;
  if (!world.application.quitRequested) world.Quit(code);
  return code;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = ParseRunOptions(args);
  if (!parsed.options) {
    std::fprintf(stderr, "tesserae: %s\n%s", parsed.error.c_str(), RunUsage().c_str());
    return 2;
  }
  const RunOptions& o = *parsed.options;
  if (o.help) {
    std::fputs(RunUsage().c_str(), stdout);
    return 0;
  }
#ifdef TESSERAE_HAVE_SDL
  return RunSdl(o);
#else
  if (!o.headless) std::fprintf(stderr, "tesserae: this build has no window backend; running headless\n");
  return RunNull(o);
#endif
}
