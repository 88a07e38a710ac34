// Scene 0, "Main": the whole game in one scene. The home controller comes first, so
// its creation makes the persistent app object (config, hooks, fader, toast); the
// audio players and the adverts join that object's lifetime the first time round.
// Then the dialogs, the home screen, the painting screen and the built-in pictures,
// all wired into the controller. Values chosen here are listed in docs/home.md.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_builder.h"
#include "app/home_screen.h"
#include "app/painting_screen.h"
#include "services/game_config.h"

namespace tesserae {

class GameController;
class Sprite;
class World;

struct GameSceneOptions {
  Config config;
  // The built-in library: library.json and its colorImage_/grayImage_ pairs. Empty:
  // the "pictures" folder of the assets.
  std::string picturesFolder;
  HomeScreenOptions home;
  PaintingScreenOptions painting;
  uint32_t adsSeed = 1;
  int rewardSeconds = 5;
};

// The built-in pictures, index for index; a picture whose files did not load is an
// empty slot, which the library leaves out.
struct BuiltInPictures {
  std::vector<std::shared_ptr<Sprite>> colorImages;
  std::vector<std::shared_ptr<Sprite>> grayImages;
  std::vector<bool> videoToUnlocks;
};

// Reads `folder`/library.json ({"pictures": [{"name", "locked", ...}]}) and the
// pictures it lists. A missing or malformed manifest gives no pictures, logged.
BuiltInPictures LoadBuiltInPictures(const std::string& folder);

// What one build of the scene made; valid until the scene is loaded again.
struct GameScene {
  GameController* controller = nullptr;
  HomeScreen home;
  PaintingScreen painting;
  DialogSetup dialogs;
};

// Registers scene 0 with the world and loads it, which replaces every root object not
// kept across loads. Called between frames, the scene is built before this returns;
// during a frame, at the frame's end (and the result is empty). A later LoadScene(0)
// builds it again from the same options (the pictures are read once).
GameScene BuildGameScene(World& world, const GameSceneOptions& options);

}  // namespace tesserae
