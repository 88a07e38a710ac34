/*
 * Carries the board's state to the palette and the top bar late in the frame. Counts go to every
 * button each time, and NumberButton::SetRemaining drops the unchanged ones; the percentage and
 * the twin marks are guarded here, by the last value and the last button list.
 */
#include "board/progress_view.h"

#include "board/board.h"
#include "board/bottom_buttons.h"
#include "board/number_button.h"
#include "engine/game_object.h"
#include "engine/ui/text.h"
#include "services/color_metrics.h"

namespace tesserae {

int ProgressView::Percent(size_t painted, size_t total) {
  if (total == 0) return 0;
  // Integer division rounds down, so 199 of 200 gives 99.
  return static_cast<int>(painted * 100 / total);
}

void ProgressView::LateUpdate() {
  if (!board) return;
  const size_t total = board->tiles().size();
  const int percent = board->isGameComplete ? 100 : Percent(board->PaintedCount(), total);
  if (progressText && percent != shownPercent_) {
    shownPercent_ = percent;
    progressText->text = PercentText(percent);
  }
  if (!bottomButtons) return;
  const auto& buttons = bottomButtons->numButtons;
  for (NumberButton* b : buttons) {
    if (!b) continue;
    auto it = board->numTiles.find(b->number);
    // A number without an entry in numTiles has 0 left.
    b->SetRemaining(it == board->numTiles.end() ? 0 : it->second);
  }
  // This compares button pointers, so the marks are worked out again when the list itself changes.
  if (buttons != markedButtons_) {
    markedButtons_ = buttons;
    const BottomInfo info = board->GetBottomInfo();
    std::vector<Color> colors;
    // A null button still takes a slot, which keeps the page boundaries and the indices of `alike`
    // in line with `buttons`.
    for (NumberButton* b : buttons) colors.push_back(b ? b->color : Color{});
    const std::vector<bool> alike = ColorMetrics::SimilarOnPage(colors, info.column * info.row);
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i]) buttons[i]->SetLookalike(alike[i]);
  }
}

}  // namespace tesserae
