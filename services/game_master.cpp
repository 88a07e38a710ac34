/*
 * Keeps a single app object: the first Awake claims the static pointer and makes its object
 * persistent, while a later copy destroys its own object and returns early.
 */
#include "services/game_master.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"

namespace tesserae {

GameMaster* GameMaster::instance = nullptr;

GameMaster::~GameMaster() {
  if (instance == this) instance = nullptr;
}

void GameMaster::Awake() {
  if (!instance) {
    instance = this;
  } else if (instance != this) {
    Log::Info("A second app object '" + gameObject()->name + "' removes itself");
    world().Destroy(gameObject());
    return;
  }
  world().DontDestroyOnLoad(gameObject());
}

void GameMaster::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace tesserae
