// The full-screen dimming image behind the dialogs: on while any dialog is open, off
// when the last one closes and whenever a scene has finished loading.
#pragma once
#include "engine/component.h"

namespace tesserae {

class DialogController;
class Image;

class DialogOverlay : public Component {
 public:
  Image* overlay = nullptr;  // the image on the overlay's own object, taken at creation

  void OnDialogOpened();
  void OnDialogClosed();

 protected:
  void Awake() override;
  // Subscribes to the controller's events; the controller must already exist.
  void Start() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSceneLoaded(int buildIndex);
  DialogController* controller_ = nullptr;
  int openedHandler_ = 0;
  int closedHandler_ = 0;
  int sceneHandler_ = 0;
};

}  // namespace tesserae
