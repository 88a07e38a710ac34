// The persistent app object, as a template: a root "GameMaster" carrying GameMaster
// (first, so a second copy removes itself before anything else is built), GameConfig
// filled from the loaded configuration, JobWorker and the ScreenFader with its
// animator; plus two canvases of their own that survive scene loads with it: the
// fader's full-screen overlay on top of everything, the toast just below it, and the
// export progress strip below that.
#pragma once
#include <functional>

#include "services/game_config.h"

namespace tesserae {

class GameObject;
class World;

class AppObjectBuilder {
 public:
  static constexpr int kExportSortingOrder = 850;  // over the dialogs, under the toast
  static constexpr int kToastSortingOrder = 900;
  static constexpr int kFaderSortingOrder = 1000;  // above every screen and dialog

  // Builds one copy. When an app object exists already, the copy removes itself and
  // the rest is not built; the doomed root is returned all the same.
  static GameObject* Build(World& world, const Config& config);
  // What a scene controller's `gameMaster` field holds.
  static std::function<GameObject*(World&)> Template(Config config);
};

}  // namespace tesserae
