// The tesserae executable: picks the backend and runs the game's frame loop.
//
// With the SDL backend built in, a window (or, with --headless, the same renderer on
// an offscreen surface); without it, the null backend, which draws nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/run_options.h"
#include "app/script_runner.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/world.h"
#include "platform/headless/headless_platform.h"
#ifdef TESSERAE_HAVE_SDL
#include "platform/sdl/sdl_platform.h"
#endif

using namespace tesserae;

namespace {

// A null shot is how a backend that draws nothing reports that it has no frame; it counts as a
// failed save.
bool SaveScreenshot(const std::shared_ptr<Texture>& shot, const std::string& path) {
  if (!shot) {
    Log::Error("No frame to save as " + path + ": this backend draws nothing");
    return false;
  }
  return ImageCodec::SavePng(path, *shot);
}

#ifdef TESSERAE_HAVE_SDL
// Returns the process exit code: 1 if the platform can't be created, 2 if the game can't start,
// otherwise the outcome of the script, the screenshot or the game itself.
int RunSdl(const RunOptions& o) {
  SdlOptions s;
  s.headless = o.headless;
  s.mobile = o.mobile;
  // An explicit size wins over the headless default; a window without one keeps the defaults of
  // SdlOptions.
  if (o.sizeGiven) {
    s.width = o.width;
    s.height = o.height;
  } else if (o.headless) {
    s.width = 1080;  // a phone's screen
    s.height = 1920;
  }
  s.pixelRatio = o.pixelRatio;
  s.dataDir = o.dataDir;
  s.fontPath = o.fontFile;
  // A script counts frames, so each must be the same length of game time.
  if (o.headless || !o.scriptFile.empty()) s.fixedStep = 1.0f / 60.0f;
  std::string error;
  GameApp app;  // outlives the world, which holds its picker and share sheet
  auto platform = SdlPlatform::Create(s, &error);
  if (!platform) {
    std::fprintf(stderr, "tesserae: %s%s\n", error.c_str(), o.headless ? "" : " (try --headless)");
    return 1;
  }
  Log::SetFile(platform->dataFolder().Path("log.txt").value_or(std::string()));
  World& world = platform->world();
  if (!app.Start(world, o, error)) {
    std::fprintf(stderr, "tesserae: %s\n", error.c_str());
    return 2;
  }
  // The handler holds a reference to app, which is declared before platform and so is destroyed
  // after it.
  platform->onFileDropped = [&app](const std::string& path) { app.OnFileDropped(path); };

  int code = 0;
  if (!o.scriptFile.empty()) {
    ScriptHost host;
    host.world = &world;
    host.step = platform->step();
    // The script drives the frames itself through this hook, so the ordinary frame loop below is
    // skipped when a script is given.
    host.runFrame = [&] { platform->RunFrame(); };
    host.screenshot = [&] { return platform->Screenshot(); };
    app.PrepareScriptHost(host);
    std::string scriptError;
    code = ScriptRunner::RunFile(host, o.scriptFile, scriptError);
    if (code != 0) std::fprintf(stderr, "tesserae: %s\n", scriptError.c_str());
  } else {
    // The condition does the work: RunFrame runs one frame and ends the loop by returning false. A
    // negative frame count means no limit, and 0 runs no frame because the count is tested first.
    for (long f = 0; (o.frames < 0 || f < o.frames) && platform->RunFrame(); ++f) {
    }
  }
  // The save comes before the test of code, so a failed script still leaves its last picture. A
  // failed save sets 1 only where no earlier error is recorded.
  if (!o.screenshotFile.empty() && !SaveScreenshot(platform->Screenshot(), o.screenshotFile) && code == 0) code = 1;
  // The game's own exit code counts only if the script and screenshot reported no error.
  if (code == 0) code = world.application.exitCode;
  // Skipped if the game has already asked to quit, so the request isn't made twice.
  if (!world.application.quitRequested) world.Quit(code);
  return code;
}
#else
// Follows the same order as RunSdl, with app again declared before the platform so that it
// outlives the world.
int RunNull(const RunOptions& o) {
  HeadlessOptions h;
  h.dataDir = o.dataDir;
  h.mobile = o.mobile;
  h.pixelRatio = o.pixelRatio;
  if (o.sizeGiven) {
    h.width = o.width;
    h.height = o.height;
  }
  GameApp app;
  HeadlessPlatform platform(h);
  Log::SetFile(platform.dataFolder().Path("log.txt").value_or(std::string()));
  World& world = platform.world();
  std::string error;
  if (!app.Start(world, o, error)) {
    std::fprintf(stderr, "tesserae: %s\n", error.c_str());
    return 2;
  }
  int code = 0;
  if (!o.scriptFile.empty()) {
    ScriptHost host;
    host.world = &world;
    host.step = platform.step();
    host.runFrame = [&] { platform.RunFrames(1); };
    app.PrepareScriptHost(host);
    std::string scriptError;
    code = ScriptRunner::RunFile(host, o.scriptFile, scriptError);
    if (code != 0) std::fprintf(stderr, "tesserae: %s\n", scriptError.c_str());
  } else {
    // The quit flag is tested before each step, so a quit requested during a step lets that step
    // finish and starts no other.
    for (long f = 0; (o.frames < 0 || f < o.frames) && !world.application.quitRequested; ++f)
      world.Step(platform.step());
  }
  if (!o.screenshotFile.empty()) {
    // Passing null logs the reason. Asking for a screenshot therefore makes an otherwise
    // successful run return 1.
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
  // Bad arguments print the usage to stderr and return 2, while requested help goes to stdout and
  // returns 0.
  if (!parsed.options) {
    std::fprintf(stderr, "tesserae: %s\n%s", parsed.error.c_str(), RunUsage().c_str());
    return 2;
  }
  const RunOptions& o = *parsed.options;
  if (o.help) {
    std::fputs(RunUsage().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    // The two strings are joined at compile time, so TESSERAE_VERSION must be defined as a string
    // literal.
    std::puts("tesserae " TESSERAE_VERSION);
    return 0;
  }
#ifdef TESSERAE_HAVE_SDL
  return RunSdl(o);
#else
  // Only a notice: the run goes ahead without a window even if --headless wasn't given.
  if (!o.headless) std::fprintf(stderr, "tesserae: this build has no window backend; running headless\n");
  return RunNull(o);
#endif
}
