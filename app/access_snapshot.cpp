/*
 * Turns the live scene into a plain value for the accessible page, and presses a dialog's button
 * by its name. Take and Press share TopDialog and CollectButtons, so both see the same dialog and
 * the same buttons by the same rules. Nothing is kept between calls: each walks the scene afresh,
 * and a press acts on the dialog that is open at that moment.
 */
#include "app/access_snapshot.h"

#include "board/board.h"
#include "board/progress_view.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_controller.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "library/game_controller.h"
#include "services/accessibility_settings.h"
#include "services/game_state.h"

namespace tesserae {

namespace {

// The open dialog a player sees on top: the completion dialog over the board, else
// the dialog stack's top.
GameObject* TopDialog() {
  if (const GameController* c = GameController::instance;
      c && c->completeDialog && c->completeDialog->activeInHierarchy())
    return c->completeDialog;
  // The stack's last entry is its top; it can be null, which counts as no dialog.
  if (DialogController* d = DialogController::instance; d && !d->dialogs.empty() && d->dialogs.back())
    return d->dialogs.back()->gameObject();
  return nullptr;
}

// Searches depth first, an object's own text before its children's. Hidden branches and empty
// texts are passed over, so a label comes from an active object.
const Text* FirstText(GameObject* o) {
  if (!o->activeInHierarchy()) return nullptr;
  if (const Text* t = o->GetComponent<Text>(); t && !t->text.empty()) return t;
  for (Transform* k : o->transform().children())
    if (const Text* t = FirstText(k->gameObject)) return t;
  return nullptr;
}

std::string LabelOf(GameObject* button) {
  if (const Text* t = FirstText(button)) return t->text;
  std::string name = button->name;
  // "CloseButton" (11 letters) becomes "Close". An object named just "Button" keeps its name,
  // since cutting it would leave an empty label.
  if (name.size() > 6 && name.ends_with("Button")) name.resize(name.size() - 6);
  return name;
}

void CollectButtons(GameObject* o, std::vector<GameObject*>& out) {
  if (!o->activeInHierarchy()) return;
  if (const Button* b = o->GetComponent<Button>(); b && b->IsInteractable()) out.push_back(o);
  for (Transform* k : o->transform().children()) CollectButtons(k->gameObject, out);
}

// Unlike FirstText it also looks into inactive objects, and never returns `o` itself.
GameObject* FindChild(GameObject* o, const std::string& name) {
  for (Transform* k : o->transform().children()) {
    if (k->gameObject->name == name) return k->gameObject;
    if (GameObject* found = FindChild(k->gameObject, name)) return found;
  }
  return nullptr;
}

}  // namespace

AccessSnapshot AccessSnapshot::Take(World&) {
  AccessSnapshot s;
  s.reducedMotion = AccessibilitySettings::ReducedMotion();
  const GameController* c = GameController::instance;
  const Board* b = Board::instance;
  // An active board wins over the create screen and the tabs, so the order of these tests decides
  // the screen's name.
  if (b && b->gameObject() && b->gameObject()->activeInHierarchy()) {
    s.screen = "Painting";
    s.selectedNumber = GameState::selectedNumber;
    auto left = b->numTiles.find(s.selectedNumber);
    // A number with no entry in numTiles counts as having none left.
    s.remaining = left != b->numTiles.end() ? left->second : 0;
    s.progress = b->isGameComplete ? 100 : ProgressView::Percent(b->PaintedCount(), b->model().count);
  } else if (c && c->createScreen && c->createScreen->activeInHierarchy()) {
    s.screen = "Create";
  } else {
    s.screen = c && c->currentTab == GameController::kMyWorkTab ? "My Works" : "Library";
  }
  if (GameObject* dialog = TopDialog()) {
    GameObject* title = FindChild(dialog, "Title");
    const Text* text = title ? title->GetComponent<Text>() : nullptr;
    s.dialog = text && !text->text.empty() ? text->text : dialog->name;
    std::vector<GameObject*> buttons;
    CollectButtons(dialog, buttons);
    for (GameObject* o : buttons) s.buttons.push_back({o->name, LabelOf(o)});
  }
  return s;
}

nlohmann::json AccessSnapshot::ToJson() const {
  nlohmann::json buttonList = nlohmann::json::array();
  for (const Button& b : buttons) buttonList.push_back({{"name", b.name}, {"label", b.label}});
  return {{"screen", screen},
          {"selectedNumber", selectedNumber},
          {"remaining", remaining},
          {"progress", progress},
          {"dialog", dialog},
          {"buttons", buttonList},
          {"reducedMotion", reducedMotion}};
}

bool AccessSnapshot::Press(World&, const std::string& name) {
  GameObject* dialog = TopDialog();
  if (!dialog) return false;
  std::vector<GameObject*> buttons;
  CollectButtons(dialog, buttons);
  for (GameObject* o : buttons)
    if (o->name == name) {
      // The nested AccessSnapshot::Button hides the UI class here, hence the qualified name.
      // Return right after the click: its listeners may close the dialog, and the collected
      // pointers must not be used after that. With duplicate names the first in tree order is
      // clicked.
      o->GetComponent<tesserae::Button>()->onClick.Invoke();
      return true;
    }
  return false;
}

}  // namespace tesserae
