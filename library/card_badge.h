// A library or my-works card's progress: the percentage of a picture being painted
// (from its saved progress digits), a check badge on a finished one, and a Watch button
// ("Watch_" + name) on a finished one that has a time-lapse. Refreshed when the card
// is shown and whenever its status changes. Sits on the card beside its LibraryItem.
#pragma once
#include <string>

#include "engine/component.h"

namespace tesserae {

class GameObject;
class LibraryItem;
class Text;

class CardBadge : public Component {
 public:
  LibraryItem* item = nullptr;
  Text* percentText = nullptr;  // on a plate, shown while painting
  GameObject* percentPlate = nullptr;
  GameObject* doneBadge = nullptr;  // shown once complete
  GameObject* watchButton = nullptr;

  // Whole percent of '1' digits in saved progress digits (0 for none).
  static int PercentOf(const std::string& digits);
  void Refresh();
  // Opens the finished picture and plays its time-lapse once the dialog is up.
  void OnWatch();

 protected:
  void OnEnable() override { Refresh(); }
  void LateUpdate() override;

 private:
  std::string shownStatus_;
  std::string shownName_;
};

}  // namespace tesserae
