// The palette bar of the painting screen: one square button per palette number, in
// pages of `column` × `row` cells that snap as they scroll, sideways along the bottom
// edge or downwards at the right side (BottomInfo::side).
// A marker frames the selected button. The board fills the bar while loading a
// picture (LoadButtons) and empties it on teardown (ResetVariables).
#pragma once
#include <functional>
#include <vector>

#include "board/bottom_info.h"
#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class GameObject;
class NumberButton;
class ScrollRect;
class Transform;

class BottomButtons : public Component {
 public:
  // A template builds a new object under `parent` and returns it.
  using Template = std::function<GameObject*(GameObject* parent)>;

  // Scene references.
  ScrollRect* scrollRect = nullptr;       // carries the SnapScrollRect; content holds the pages
  Template gridPrefab;                    // a page: a GridLayoutGroup
  Template numberButtonPrefab;            // Image + Button + NumberButton + number text + check mark
  Transform* selectionTr = nullptr;       // the marker (with an Image)
  Color selectionBlackColor{0, 0, 0, 1};  // marker on light buttons
  Color selectionWhiteColor{1, 1, 1, 1};  // marker on dark buttons
  // Draws the marker for a cell of this many screen pixels, when its size is set.
  std::function<void(Vec2 pixels)> drawSelection;

  // Set by the board before LoadButtons.
  std::vector<int> completeNumers;  // numbers already complete
  int selectedNumber = 1;           // number to select after loading, -1 for none

  BottomInfo layout;                      // as passed to LoadButtons
  std::vector<Color> colors;              // as passed to LoadButtons
  std::vector<NumberButton*> numButtons;  // entry k - 1 is number k's button

  static constexpr float maxButtonWidth = 160.0f;  // canvas units
  static constexpr float sideGap = 24.0f;          // a side bar's room below the top bar

  void LoadButtons(const std::vector<Color>& colors, BottomInfo info);
  // Moves the marker onto button `buttonIndex` and selects its number.
  void SetSelectionPosition(int buttonIndex);
  // Takes the marker back, then removes all pages and buttons (at the end of the
  // frame). numButtons is emptied at once, so no pointer outlives its button.
  void ResetVariables();
  // Hides the marker (every number complete, or the picture already complete).
  void HideSelection();

 protected:
  void OnEnable() override;
};

}  // namespace tesserae
