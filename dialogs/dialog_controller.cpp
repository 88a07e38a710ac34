/*
 * Creates dialogs from templates and keeps the open ones in a stack, with current naming the one
 * in charge. ShowDialog attaches callbacks to a new dialog and pushes it; Dialog::Close reports
 * back through them, and OnOneDialogClosed pops the entry and shows the one below again. A dialog
 * destroyed without closing is taken out by Forget, so the raw pointers held here do not outlive
 * it.
 */
#include "dialogs/dialog_controller.h"

#include <algorithm>

#include "dialogs/dialog.h"
#include "dialogs/yes_no_dialog.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

DialogController* DialogController::instance = nullptr;

DialogController::DialogController() { instance = this; }

DialogController::~DialogController() {
  // If a newer controller has taken over the slot, destroying this one must not clear it.
  if (instance == this) instance = nullptr;
}

void DialogController::ShowDialog(int type) {
  ShowDialog(static_cast<DialogType>(type), DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
}

void DialogController::ShowDialog(DialogType type, DialogShow option) {
  // The copy is made before the option is looked at, which is why ShowDialog may have to destroy
  // it.
  if (Dialog* dialog = GetDialog(type)) ShowDialog(dialog, option);
}

void DialogController::ShowYesNoDialog(const std::string& title, const std::string& content,
                                       std::function<void()> onYesListener, std::function<void()> onNoListenter,
                                       DialogShow option) {
  Dialog* made = GetDialog(DialogType::YesNo);
  if (!made) return;
  auto* dialog = dynamic_cast<YesNoDialog*>(made);
  if (!dialog) {
    Log::Error("DialogController: the YesNo template does not make a yes/no dialog");
    // The copy already exists in the world but was never pushed, so it has to be removed here.
    world().Destroy(made->gameObject());
    return;
  }
  if (dialog->title) dialog->title->text = title;
  if (dialog->message) dialog->message->text = content;
  dialog->onYesClick = std::move(onYesListener);
  dialog->onNoClick = std::move(onNoListenter);
  // Must come last: the call may destroy the dialog at once if another is open.
  ShowDialog(dialog, option);
}

void DialogController::ShowDialog(Dialog* dialog, DialogShow option) {
  if (!dialog) return;
  bool attach = true;
  if (current) {
    switch (option) {
      case DialogShow::STACK:
        // Hiding fires no callback, so the dialog keeps its place in the stack and returns when
        // the one above closes.
        current->Hide();
        break;
      // With A and B stacked, showing C closes B and leaves A, C.
      case DialogShow::REPLACE_CURRENT:
        // Pops it at once, which may bring back the dialog below it first.
        current->Close();
        break;
      case DialogShow::DONT_SHOW_IF_OTHERS_SHOWING:
        // The dialog is not in the stack yet, so its destruction changes nothing there.
        world().Destroy(dialog->gameObject());
        return;
      case DialogShow::SHOW_PREVIOUS:
      case DialogShow::OVER_CURRENT:
        break;
    }
  }
  current = dialog;
  // A previous dialog is already in the stack and attached.
  if (option == DialogShow::SHOW_PREVIOUS) attach = false;
  if (attach) {
    dialog->onDialogOpened = [this](Dialog* d) { OnOneDialogOpened(d); };
    dialog->onDialogClosed = [this](Dialog* d) { OnOneDialogClosed(d); };
    dialogs.push_back(dialog);
  }
  dialog->Show();
  // Also fires when a previous dialog is brought back, not only for new ones.
  onDialogsOpened.Invoke();
}

Dialog* DialogController::GetDialog(DialogType type) {
  int index = static_cast<int>(type);
  // The int overload casts whatever number it is given, so the index can lie outside the
  // templates.
  if (index < 0 || index >= static_cast<int>(baseDialogs.size()) || !baseDialogs[index]) {
    Log::Error(std::string("DialogController: no template for dialog ") + TypeName(type));
    return nullptr;
  }
  Dialog* dialog = baseDialogs[index](world());
  if (!dialog) {
    Log::Error(std::string("DialogController: the template for dialog ") + TypeName(type) + " made nothing");
    return nullptr;
  }
  dialog->dialogType = type;
  GameObject* object = dialog->gameObject();
  object->transform().SetPosition(transform().position());
  // A screen-space canvas centres itself on the screen whatever the position.
  if (auto* scaler = object->GetComponent<CanvasScaler>()) scaler->Apply();
  return dialog;
}

void DialogController::CloseCurrentDialog() {
  if (current) current->Close();
}

void DialogController::CloseDialog(DialogType type) {
  // Looks at the current dialog only; one of this type hidden lower in the stack stays.
  if (current && current->dialogType == type) current->Close();
}

bool DialogController::IsDialogShowing(DialogType type) const { return current && current->dialogType == type; }

void DialogController::OnOneDialogOpened(Dialog* /*dialog*/) {}

void DialogController::OnOneDialogClosed(Dialog* dialog) {
  if (dialog != current) return;
  // Cleared before listeners run, so one that opens a new dialog from onDialogsClosed finds none
  // in the way.
  current = nullptr;
  // The current dialog is the last entry. Once popped it is unknown to Forget, so its later
  // destruction does not announce the closing twice.
  if (!dialogs.empty()) dialogs.pop_back();
  if (dialogs.empty())
    onDialogsClosed.Invoke();
  else
    ShowDialog(dialogs.back(), DialogShow::SHOW_PREVIOUS);
}

std::vector<std::string> DialogController::OpenDialogNames() const {
  std::vector<std::string> names;
  for (const Dialog* d : dialogs) names.emplace_back(TypeName(d->dialogType));
  return names;
}

const char* DialogController::TypeName(DialogType type) {
  switch (type) {
    case DialogType::QuitGame:
      return "QuitGame";
    case DialogType::Pause:
      return "Pause";
    case DialogType::Settings:
      return "Settings";
    case DialogType::YesNo:
      return "YesNo";
    case DialogType::Ok:
      return "Ok";
    case DialogType::Shop:
      return "Shop";
    case DialogType::Win:
      return "Win";
    case DialogType::RateGame:
      return "RateGame";
  }
  // Reached by numbers cast to DialogType that match no enumerator.
  return "Unknown";
}

bool DialogController::ClaimBackKey(Dialog* dialog) {
  if (!dialog || !dialog->IsShowing()) return false;
  long frame = world().time.frameCount;
  if (backKeyFrame_ == frame) return false;
  bool listed = std::find(dialogs.begin(), dialogs.end(), dialog) != dialogs.end();
  // Listed dialogs answer only as the current one; a dialog shown without the controller is not
  // listed and may still claim the key.
  if (listed && dialog != current) return false;
  // Recorded only on success, so a refused dialog does not use up the frame's single claim.
  backKeyFrame_ = frame;
  return true;
}

void DialogController::Forget(Dialog* dialog) {
  auto it = std::find(dialogs.begin(), dialogs.end(), dialog);
  if (it == dialogs.end()) {
    // Covers a current dialog that has no stack entry, so the pointer is not left dangling.
    if (current == dialog) current = nullptr;
    return;
  }
  dialogs.erase(it);
  if (current != dialog) return;
  current = nullptr;
  if (dialogs.empty()) onDialogsClosed.Invoke();
}

}  // namespace tesserae
