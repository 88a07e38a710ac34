// The one dialog manager of a scene: makes dialogs from templates by kind, shows them
// under a policy and keeps the stack of open dialogs, so that closing the top one
// brings back the one below. Raises onDialogsOpened after every show and
// onDialogsClosed when the stack runs empty (the dimming overlay listens).
//
// The public operations are entry points for controls; ShowDialog(int) is the form a
// button binds to.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/button.h"

namespace tesserae {

class Dialog;
class World;

// Also the index into baseDialogs.
enum class DialogType : int {
  QuitGame = 0,
  Pause = 1,
  Settings = 2,
  YesNo = 3,
  Ok = 4,
  Shop = 5,
  Win = 6,
  RateGame = 7,
};

// How a new dialog treats the one already current.
enum class DialogShow : int {
  DONT_SHOW_IF_OTHERS_SHOWING = 0,  // the new copy is destroyed, nothing shows
  REPLACE_CURRENT = 1,              // the current one closes, the new one opens
  STACK = 2,                        // the current one hides and comes back later
  SHOW_PREVIOUS = 3,                // re-shows a dialog already in the stack
  OVER_CURRENT = 4,                 // the current one stays on screen below
};

class DialogController : public Component {
 public:
  // A template makes a new dialog object (a root with its own canvas) and returns the
  // dialog on it.
  using DialogTemplate = std::function<Dialog*(World&)>;

  static DialogController* instance;  // set on creation, cleared when it goes away

  DialogController();
  ~DialogController() override;

  Dialog* current = nullptr;
  // One template a DialogType, at the index of its value; empty slots allowed.
  std::vector<DialogTemplate> baseDialogs;
  UIEvent<> onDialogsOpened;
  UIEvent<> onDialogsClosed;
  // The open dialogs, top last.
  std::vector<Dialog*> dialogs;

  void ShowDialog(int type);
  void ShowDialog(DialogType type, DialogShow option);
  void ShowYesNoDialog(const std::string& title, const std::string& content, std::function<void()> onYesListener,
                       std::function<void()> onNoListenter, DialogShow option);
  // The policy core.
  void ShowDialog(Dialog* dialog, DialogShow option);
  // A new dialog of that kind, typed; null (and logged) when the kind has no template.
  Dialog* GetDialog(DialogType type);
  void CloseCurrentDialog();
  // Closes the current dialog only if it is of this kind.
  void CloseDialog(DialogType type);
  bool IsDialogShowing() const { return current != nullptr; }
  bool IsDialogShowing(DialogType type) const;
  void OnOneDialogOpened(Dialog* dialog);
  void OnOneDialogClosed(Dialog* dialog);

  // The kinds of the open dialogs by name, top last (for the state dump).
  std::vector<std::string> OpenDialogNames() const;
  static const char* TypeName(DialogType type);

  // Whether `dialog` may close on this frame's back key: it is showing, no other
  // dialog took the key this frame, and it is not a lower entry of the stack.
  bool ClaimBackKey(Dialog* dialog);
  // A dialog that goes away while still listed (a scene load, a lower dialog closed
  // by its own button) leaves the stack without bringing anything back.
  void Forget(Dialog* dialog);

 private:
  long backKeyFrame_ = -1;
};

}  // namespace tesserae
