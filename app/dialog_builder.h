// The dialog templates and the dialog set-up of a scene. Every dialog is a root object
// with its own canvas above the screens (the dimming overlay sits just below the
// dialogs), an animator with "Idle", "Show" and "Hide" (triggers "show" and "hide";
// the show fades and grows the panel in, the hide takes it out again), a title, a
// message and its buttons. Templates build inactive copies; Show activates them.
//
// Slots: QuitGame, Settings, YesNo, Ok and Win have templates; Pause, Shop and
// RateGame are left empty (asking for them logs an error and shows nothing).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "dialogs/dialog_controller.h"

namespace tesserae {

class Dialog;
class DialogOverlay;
class World;
class YesNoDialog;

class DialogBuilder;
class Sprite;

// What SetUp leaves in the scene, and the hooks the screens bind later.
struct DialogSetup {
  DialogController* controller = nullptr;
  DialogOverlay* overlay = nullptr;
  // Shared with the controller's templates; set templates->onAdsSettings to bind
  // the settings dialog's ads-settings button.
  std::shared_ptr<DialogBuilder> templates;
};

class DialogBuilder : public std::enable_shared_from_this<DialogBuilder> {
 public:
  static constexpr int kOverlaySortingOrder = 90;
  static constexpr int kDialogSortingOrder = 100;
  static constexpr float kShowSeconds = 0.25f;
  static constexpr float kHideSeconds = 0.25f;

  // Bound by the home screen to GameController::OnUserClickAdsSettings: the
  // "AdsSettingsButton" of every settings dialog calls it, when it is set at click time.
  // Only builders owned by a shared_ptr reach it.
  std::function<void()> onAdsSettings;
  // The settings dialog's "Keyboard keys" button: shows the keys' help.
  std::function<void()> onKeysHelp;
  // The "ExportWorksButton" ("Export my works") and "ImportWorksButton" ("Import") of
  // the settings dialog call these; without one, its button is left out.
  std::function<void()> onExportWorks;
  std::function<void()> onImportWorks;

  // "OkDialog": title, message and an "OkButton" that clicks and closes.
  static Dialog* BuildOk(World& world);
  // "YesNoDialog": title, message, "YesButton" and "NoButton".
  static YesNoDialog* BuildYesNo(World& world);
  // "QuitGameDialog": a yes/no question whose yes quits the app.
  static YesNoDialog* BuildQuitGame(World& world);
  // "WinDialog": a stand-in completion dialog with "ShareButton" and "ReplayButton"
  // left for the home screen to bind, and a "CloseButton" that clicks and closes.
  static Dialog* BuildWin(World& world);
  // "SettingsDialog": the "MusicToggle", "SoundToggle" and "VibrationToggle" buttons,
  // the "AdsSettingsButton", the "AccessibilityButton", the "KeysHelpButton", the
  // backup's "ExportWorksButton" and "ImportWorksButton", and a "CloseButton".
  Dialog* BuildSettings(World& world);
  // "AccessibilityDialog", opened over the settings by its "AccessibilityButton": the
  // "PatternsToggle", "AssistTapsToggle" (touch screens only), "LeftHandedToggle" and
  // "ReducedMotionToggle" switches, the "ColorVisionButton" that steps through the
  // colour-vision modes, the "PreviewButton" and a "CloseButton".
  Dialog* BuildAccessibility(World& world);
  // The settings' switch picture, on or off (made once each).
  static std::shared_ptr<Sprite> SwitchSprite(bool on);
  // "DialogOverlay": a full-screen dimming image, off until a dialog opens.
  static DialogOverlay* BuildOverlay(World& world);

  // The templates in DialogType order, for DialogController::baseDialogs. The
  // settings template keeps this builder alive.
  std::vector<DialogController::DialogTemplate> Templates();

  // A "DialogController" object with every template, then the overlay (which needs
  // the controller when it starts).
  static DialogSetup SetUp(World& world);
};

}  // namespace tesserae
