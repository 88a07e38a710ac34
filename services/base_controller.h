// Base of the scene controllers. Derived controllers call the base handler first from
// their own Awake, Start and OnApplicationPause.
#pragma once
#include <functional>
#include <string>

#include "engine/component.h"

namespace tesserae {

class GameObject;

class BaseController : public Component {
 public:
  // Builds the persistent app object; called from Awake only when none exists yet.
  std::function<GameObject*(World&)> gameMaster;
  // Passed to JobWorker's onEnterScene when the controller starts.
  std::string sceneName;

 protected:
  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
};

}  // namespace tesserae
