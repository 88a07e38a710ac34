// The persistent app object: made once by the first scene controller, it survives
// scene loads and carries the app-wide components (fader, hooks, toast, config). Put
// it first on its object: a second copy destroys its object from its own Awake, so
// the components after it see a doomed object and leave the live instances alone.
#pragma once
#include "engine/component.h"

namespace tesserae {

class GameMaster : public Component {
 public:
  static GameMaster* instance;
  ~GameMaster() override;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tesserae
