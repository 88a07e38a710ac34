/*
 * Draws a card's state from its LibraryItem. LateUpdate compares the item's status and name with
 * the pair Refresh last drew, and calls Refresh only when either differs. OnWatch leaves a flag
 * for the completion dialog, then clicks the item.
 */
#include "library/card_badge.h"

#include <algorithm>

#include "board/progress_view.h"
#include "board/time_lapse_recording.h"
#include "engine/data_folder.h"
#include "engine/game_object.h"
#include "engine/player_prefs.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "library/completion_extras.h"
#include "library/library_item.h"

namespace tesserae {

int CardBadge::PercentOf(const std::string& digits) {
  const size_t painted = static_cast<size_t>(std::count(digits.begin(), digits.end(), '1'));
  return ProgressView::Percent(painted, digits.size());
}

void CardBadge::LateUpdate() {
  // Progress digits saved while status and name stay the same do not count as a change; the
  // percentage then waits for the next Refresh.
  if (item && (item->itemStatus != shownStatus_ || item->itemName != shownName_)) Refresh();
}

void CardBadge::Refresh() {
  if (!item) return;
  shownStatus_ = item->itemStatus;
  shownName_ = item->itemName;
  const bool painting = item->itemStatus == LibraryItem::kStatusPainting;
  const bool complete = item->itemStatus == LibraryItem::kStatusComplete;
  if (painting && percentText) {
    const std::string key = "game_progress_" + item->itemName;
    percentText->text = ProgressView::PercentText(PercentOf(PlayerPrefs::GetString(key)));
  }
  if (percentPlate) percentPlate->SetActive(painting);
  if (doneBadge) doneBadge->SetActive(complete);
  if (watchButton) {
    const DataFolder* folder = world().services.dataFolder;
    watchButton->name = "Watch_" + item->itemName;
    watchButton->SetActive(complete && folder && folder->Exists(TimeLapseRecording::FileName(item->itemName)));
  }
}

void CardBadge::OnWatch() {
  if (!item) return;
  // Raised before the click, so it is already set when the dialog's OnEnable reads and clears it.
  CompletionExtras::watchOnShow = true;
  item->OnClick();
}

}  // namespace tesserae
