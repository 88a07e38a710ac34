// The tesserae executable: picks the backend and runs the game's frame loop.
#include <cstdio>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "engine/log.h"
#include "platform/headless/headless_platform.h"

using namespace tesserae;

namespace {
int RunHeadless(const RunOptions& o) {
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
  for (long f = 0; (o.frames < 0 || f < o.frames) && !world.application.quitRequested; ++f) world.Step(platform.step());
  world.Quit(world.application.exitCode);
  return world.application.exitCode;
}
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
  if (!o.headless) {
    std::fprintf(stderr, "tesserae: this build has no window backend; running headless\n");
  }
  return RunHeadless(o);
}
