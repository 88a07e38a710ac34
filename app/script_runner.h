// The automation script: drives the game as a player would, one command a line
// ('#' starts a comment). The whole script is checked before the first command runs;
// an unknown command, a bad argument or a failed `click` stops the run with a message
// naming the line, and exit status 2.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace tesserae {

class World;
class Texture;

// What the runner needs from the backend that runs the world.
struct ScriptHost {
  World* world = nullptr;
  float step = 1.0f / 60.0f;
  std::function<void()> runFrame;                        // one frame, rendering included
  std::function<std::shared_ptr<Texture>()> screenshot;  // the last rendered frame
  // Screen position (pixels, origin bottom-left) of the centre of picture pixel x, y
  // on the board, when a board is showing.
  std::function<std::optional<Vec2>(int x, int y)> tileLocator;
};

struct ScriptCommand {
  int line = 0;
  std::string name;
  std::vector<std::string> args;
};

class ScriptRunner {
 public:
  // Parses and checks every line; on failure returns nothing and sets `error`.
  static std::optional<std::vector<ScriptCommand>> Parse(const std::string& text, std::string& error);
  // Runs the commands; 0 when all ran (or `quit`), 2 with `error` set otherwise.
  static int Run(ScriptHost& host, const std::vector<ScriptCommand>& commands, std::string& error);
  // Reads, parses and runs a file.
  static int RunFile(ScriptHost& host, const std::string& path, std::string& error);
};

}  // namespace tesserae
