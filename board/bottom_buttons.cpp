/*
 * Builds the paged palette bar from a list of colours and a layout, and keeps the marker and the
 * game's selected number and colour in step. LoadButtons sizes the scroll view, creates pages and
 * their buttons, then selects through SetSelectionPosition, which makes the marker a child of the
 * chosen button. Loading does not remove pages already there, so ResetVariables comes before a
 * reload; it also takes the marker back out of the pages before they are destroyed.
 */
#include "board/bottom_buttons.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/number_button.h"
#include "board/snap_scroll_rect.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

void BottomButtons::OnEnable() { HideSelection(); }

void BottomButtons::HideSelection() {
  if (selectionTr) selectionTr->gameObject->SetActive(false);
}

void BottomButtons::LoadButtons(const std::vector<Color>& newColors, BottomInfo info) {
  // Stored before the setup check, so after a failed load the colours are the new ones while the
  // button list is empty.
  colors = newColors;
  numButtons.clear();
  if (!scrollRect || !scrollRect->content || !gridPrefab || !numberButtonPrefab) {
    Log::Error("palette bar is not set up: no scroll view, content or templates");
    return;
  }
  layout = info;
  Transform& content = *scrollRect->content;
  const Vec2 pageSize = info.PageSize();
  Transform& view = scrollRect->transform();
  // Along the bottom edge, paging sideways; or down the right side, paging down.
  view.anchorMin = view.anchorMax = view.pivot = info.side ? Vec2{1, 0} : Vec2{0.5f, 0};
  view.anchoredPosition = {0, 0};
  view.SetSize(pageSize);
  scrollRect->horizontal = !info.side;
  scrollRect->vertical = info.side;
  // Speed left over from an earlier scroll would otherwise carry the new pages away from the first
  // one.
  scrollRect->StopMovement();
  content.anchorMin = content.anchorMax = content.pivot = info.side ? Vec2{0.5f, 1} : Vec2{0, 0.5f};
  content.anchoredPosition = {0, 0};
  if (selectionTr) {
    selectionTr->SetSize({info.cellSize, info.cellSize});
    // The cell size is in canvas units and the drawing callback wants screen pixels: a cell of 100
    // at scale 1.5 is drawn for 150. The absolute value keeps the size positive under a mirrored
    // scale.
    const float scale = std::fabs(transform().lossyScale().y);
    if (drawSelection) drawSelection({info.cellSize * scale, info.cellSize * scale});
  }
  const float pages = static_cast<float>(info.numGrids);
  content.SetSize(info.side ? Vec2{pageSize.x, pageSize.y * pages} : Vec2{pageSize.x * pages, pageSize.y});

  if (auto* snap = scrollRect->gameObject()->GetComponent<SnapScrollRect>()) {
    snap->firstPageAtTop = info.side;
    snap->InitPoints(info.numGrids);
    snap->SetPage(0);
  }

  // Counts palette entries across all pages, not within one. A page that could not be created uses
  // up no entries; the next page takes them.
  size_t p = 0;
  for (int i = 0; i < info.numGrids; ++i) {
    GameObject* page = gridPrefab(content.gameObject);
    if (!page) continue;
    Transform& pageTr = page->transform();
    pageTr.SetLocalScale(Vec3::One());
    // Sharing the content's pivot lets page offsets count from its leading edge: with pages 800
    // wide, page 2 sits at x = 800 * 2 = 1600. Side pages go down, hence the negative y.
    pageTr.anchorMin = pageTr.anchorMax = pageTr.pivot = content.pivot;
    const float at = static_cast<float>(i);
    pageTr.SetLocalPosition(info.side ? Vec3{0, -pageSize.y * at, 0} : Vec3{pageSize.x * at, 0, 0});
    pageTr.SetSize(pageSize);
    GridLayoutGroup* grid = page->GetComponent<GridLayoutGroup>();
    if (grid) {
      grid->cellSize = {info.cellSize, info.cellSize};
      grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
      grid->constraintCount = info.column;
    }
    for (int cell = 0; cell < info.column * info.row; ++cell, ++p) {
      // The last page may have more cells than colours left: 25 colours in pages of 10 leave five
      // cells of the third page empty.
      if (p >= colors.size()) continue;
      GameObject* buttonObject = numberButtonPrefab(page);
      NumberButton* button = buttonObject ? buttonObject->GetComponent<NumberButton>() : nullptr;
      if (!button) {
        Log::Error("palette button template has no NumberButton");
        continue;
      }
      buttonObject->transform().SetLocalScale(Vec3::One());
      button->SetColor(colors[p]);
      button->bottomButtons = this;
      button->number = static_cast<int>(p) + 1;
      buttonObject->name = "NumberButton_" + std::to_string(button->number);
      button->isComplete =
          std::find(completeNumers.begin(), completeNumers.end(), button->number) != completeNumers.end();
      numButtons.push_back(button);
    }
    // Place the buttons now, so the marker lands on its button in this frame.
    if (grid) grid->SetLayout();
  }

  // -1 selects nothing and leaves the marker as it is. SetSelectionPosition moves the marker
  // without showing it, so it is made active here. An empty palette has nothing to select and
  // gives no warning.
  if (selectedNumber != -1) {
    if (selectedNumber >= 1 && static_cast<size_t>(selectedNumber) <= numButtons.size()) {
      SetSelectionPosition(selectedNumber - 1);
      if (selectionTr) selectionTr->gameObject->SetActive(true);
    } else if (!numButtons.empty()) {
      Log::Warning("palette has no button " + std::to_string(selectedNumber) + " to select");
    }
  }
}

void BottomButtons::SetSelectionPosition(int buttonIndex) {
  // A bad index returns before anything changes, so the earlier selection stays in force.
  if (buttonIndex < 0 || static_cast<size_t>(buttonIndex) >= numButtons.size() || !numButtons[buttonIndex]) {
    Log::Warning("palette has no button at " + std::to_string(buttonIndex));
    return;
  }
  NumberButton* button = numButtons[buttonIndex];
  if (selectionTr) {
    // Position first, then parent with the world position kept: the marker lands on the button and
    // from then on scrolls with its page.
    selectionTr->SetPosition(button->transform().position());
    selectionTr->SetParent(&button->transform(), true);
    if (Image* image = selectionTr->gameObject->GetComponent<Image>())
      image->color = button->color.IsDark() ? selectionWhiteColor : selectionBlackColor;
  }
  // Indices start at 0 and numbers at 1, so button 4 selects number 5. This is set even when there
  // is no marker to move.
  GameState::selectedNumber = buttonIndex + 1;
  GameState::selectedColor = static_cast<size_t>(buttonIndex) < colors.size() ? colors[buttonIndex] : button->color;
}

void BottomButtons::ResetVariables() {
  // Must come before the pages are destroyed: as a child of a button, the marker would be
  // destroyed with it.
  if (selectionTr) selectionTr->SetParent(&transform(), true);
  if (scrollRect && scrollRect->content) {
    // Destroy takes effect at the end of the frame; copy, since the list may change.
    std::vector<Transform*> pages = scrollRect->content->children();
    for (Transform* page : pages) world().Destroy(page->gameObject);
  }
  // The buttons die with their pages; keep no pointers to them.
  numButtons.clear();
}

}  // namespace tesserae
