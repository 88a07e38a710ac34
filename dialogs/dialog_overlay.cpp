/*
 * Switches the image on and off from two controller events and keeps no count of dialogs of its
 * own. Awake takes the image, the event subscriptions last from Start to OnDestroy, and the
 * scene-loaded one lasts from each enable to the next disable. While disabled, the overlay
 * therefore still follows dialogs but misses scene loads.
 */
#include "dialogs/dialog_overlay.h"

#include "dialogs/dialog_controller.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/image.h"
#include "engine/world.h"

namespace tesserae {

void DialogOverlay::Awake() { overlay = gameObject()->GetComponent<Image>(); }

void DialogOverlay::Start() {
  controller_ = DialogController::instance;
  if (!controller_) {
    Log::Error("DialogOverlay: no dialog controller to follow");
    return;
  }
  openedHandler_ = controller_->onDialogsOpened.AddListener([this] { OnDialogOpened(); });
  closedHandler_ = controller_->onDialogsClosed.AddListener([this] { OnDialogClosed(); });
}

void DialogOverlay::OnDestroy() {
  // The controller may have gone first in the same teardown.
  if (!controller_ || DialogController::instance != controller_) return;
  controller_->onDialogsOpened.RemoveListener(openedHandler_);
  controller_->onDialogsClosed.RemoveListener(closedHandler_);
  controller_ = nullptr;
}

void DialogOverlay::OnEnable() {
  sceneHandler_ = world().AddSceneLoadedListener([this](int buildIndex) { OnSceneLoaded(buildIndex); });
}

void DialogOverlay::OnDisable() {
  world().RemoveSceneLoadedListener(sceneHandler_);
  sceneHandler_ = 0;
}

void DialogOverlay::OnDialogOpened() {
  if (overlay) overlay->SetEnabled(true);
}

void DialogOverlay::OnDialogClosed() {
  if (overlay) overlay->SetEnabled(false);
}

// Calls the closing handler directly, so the image goes off after a load without any event from
// the controller.
void DialogOverlay::OnSceneLoaded(int /*buildIndex*/) { OnDialogClosed(); }

}  // namespace tesserae
