/*
 * Decides which numbers carry a pattern and hands the result to both the palette buttons and the
 * board, so the two agree. It checks each frame but acts only when the button list, the setting or
 * the colour vision mode differs from the last decision.
 */
#include "board/pattern_view.h"

#include <algorithm>

#include "board/board.h"
#include "board/bottom_buttons.h"
#include "board/number_button.h"
#include "engine/player_prefs.h"
#include "services/toast.h"

namespace tesserae {

std::vector<bool> PatternView::Choose(const std::vector<Color>& colors, bool all, ColorVisionMode mode) {
  if (all) return std::vector<bool>(colors.size(), true);
  return ColorVision::Confusable(colors, mode);
}

void PatternView::LateUpdate() {
  if (!board || !bottomButtons) return;
  const bool all = PlayerPrefs::GetInt(prefKey, 0) == 1;
  const ColorVisionMode mode = ColorVision::Setting();
  const auto& buttons = bottomButtons->numButtons;
  if (buttons == madeFor_ && all == madeAll_ && mode == madeMode_) return;
  const bool newPalette = buttons != madeFor_;
  madeFor_ = buttons;
  madeAll_ = all;
  madeMode_ = mode;
  std::vector<bool> patterned = Choose(board->colors, all, mode);
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]) buttons[i]->SetPattern(i < patterned.size() && patterned[i]);
  // Worked out before patterned is moved into the board below. The toast also needs a new palette,
  // so changing a setting alone does not raise it.
  const bool someConfusable = !all && std::find(patterned.begin(), patterned.end(), true) != patterned.end();
  board->SetPatterned(std::move(patterned));
  if (newPalette && someConfusable && PlayerPrefs::GetInt(toldPrefKey, 0) != 1) {
    PlayerPrefs::SetInt(toldPrefKey, 1);
    Toast::Say(kToldMessage, kToastSeconds);
  }
}

}  // namespace tesserae
