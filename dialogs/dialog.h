// The base of every modal dialog: a scene object with its own canvas and an animator
// whose "Idle" state takes the "show" and "hide" triggers. It shows, closes through
// its hiding animation, answers the back key and asks for an interstitial when it
// opens. The dialog controller follows the stack through the three callbacks.
//
// A copy goes: created -> shown (active, isShowing, "show" playing) -> either hidden
// (inactive, kept in the controller's stack, shown again later) or closing ("hide"
// for the hiding state's length) -> destroyed. onDialogCompleteClosed fires once, when
// DoClose runs.
#pragma once
#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/ui/button.h"

namespace tesserae {

class Animator;
class Text;
enum class DialogType : int;  // dialogs/dialog_controller.h

class Dialog : public Component {
 public:
  // Null: the animator on the dialog's own object, taken at creation.
  Animator* anim = nullptr;
  // The animator state that plays the hiding; its duration is the wait between the
  // "hide" trigger and the destruction. Empty (or a state the animator lacks): Close
  // destroys at once.
  std::string hidingAnimation;
  Text* title = nullptr;    // optional
  Text* message = nullptr;  // optional
  // Set by the controller before every show.
  std::function<void(Dialog*)> onDialogOpened;
  // Invoked at the end of every Close that found the dialog showing.
  std::function<void(Dialog*)> onDialogClosed;
  // Right after the object has been queued for destruction.
  UIEvent<> onDialogCompleteClosed;
  DialogType dialogType{};   // written by the controller when it makes the copy
  bool enableAd = true;      // showing asks for an interstitial 0.1 s later
  bool enableEscape = true;  // the back key closes the dialog
  bool isShowing = false;

  // Activates the dialog and, when the animator rests in "Idle", plays "show" and
  // reports the opening. Otherwise it only becomes visible and stays not showing.
  virtual void Show();
  // Starts closing, through the hiding animation when the animator is idle and there
  // is one, else at once. Does nothing unless showing.
  virtual void Close();
  // Queues the object's destruction and fires onDialogCompleteClosed.
  void DoClose();
  // Invisible but alive, for a later Show. No callback.
  void Hide();
  bool IsIdle() const;
  bool IsShowing() const { return isShowing; }
  // Runs once, when the dialog has finished closing. Overrides call the base first.
  virtual void OnDialogCompleteClosed();
  // The default button sound; the dialog's buttons bind to it.
  void PlayButton();

  // Seconds the hiding animation lasts; 0 when there is none.
  float HidingAnimationLength() const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  int completeClosedHandler_ = 0;
};

}  // namespace tesserae
