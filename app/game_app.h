// Starting the game in a world a backend runs: configuration, the scene, the desktop
// picker and share sheet, the board's part of the state dump, the script's tile
// look-up, and --picture. main() picks the backend; this is the rest.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "app/script_runner.h"

namespace tesserae {

class World;
class FilePicker;
class ShareSheet;

class GameApp {
 public:
  GameApp();
  ~GameApp();

  // Builds the game into `world`. False, with `error` set, when the configuration
  // or the --picture files cannot be used: the caller exits with status 2.
  bool Start(World& world, const RunOptions& options, std::string& error);
  // Fills the game's parts of a script host (the tile look-up).
  void PrepareScriptHost(ScriptHost& host);
  // A PNG file dropped on the window answers a pick that is waiting.
  void OnFileDropped(const std::string& path);

 private:
  std::unique_ptr<FilePicker> picker_;
  std::unique_ptr<ShareSheet> share_;
};

// Picture pixel (x, y) of the open board to a screen point (origin bottom-left), if a
// board is showing and has a tile there.
std::optional<Vec2> BoardTileScreenPosition(int x, int y);

}  // namespace tesserae
