// App-wide hooks other components may subscribe to. Only onEnterScene is raised (by
// each scene controller's start); the others are kept for bindings.
#pragma once
#include <string>

#include "engine/component.h"
#include "engine/ui/button.h"

namespace tesserae {

class JobWorker : public Component {
 public:
  static JobWorker* instance;

  UIEvent<std::string> onEnterScene;
  UIEvent<> onLink2Store;
  UIEvent<> onDailyGiftReceived;
  UIEvent<> onShowBanner;
  UIEvent<> onCloseBanner;
  UIEvent<> onShowFixedBanner;
  UIEvent<> onShowInterstitial;

  ~JobWorker() override;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tesserae
