// Command-line options of the tesserae executable.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tesserae {

struct RunOptions {
  bool headless = false;
  bool mobile = false;
  long frames = -1;  // -1: until quit
  std::string dataDir;
  std::string configFile;
  std::string scriptFile;
  int width = 540;
  int height = 960;
  bool sizeGiven = false;
  float pixelRatio = 0;              // screen pixels a CSS pixel; 0: the platform's (display DPI, or 1 headless)
  std::vector<std::string> picture;  // COLOR.png [GRAY.png]
  std::string fontFile;              // empty: $TESSERAE_FONT, else DejaVu Sans
  std::string screenshotFile;        // a PNG of the last frame, written at the end of the run
  bool help = false;
  bool version = false;  // print the version and exit
};

struct ParseResult {
  std::optional<RunOptions> options;
  std::string error;  // set when options is empty
};

ParseResult ParseRunOptions(const std::vector<std::string>& args);
std::string RunUsage();

}  // namespace tesserae
