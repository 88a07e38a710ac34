// Painting: a correct paint, a wrong one, the highlight's moves, a number finished and
// the picture completed.
#include <algorithm>

#include "audio/sound.h"
#include "board/board.h"
#include "board/board_layer.h"
#include "board/bottom_buttons.h"
#include "board/complete_screen.h"
#include "board/fill_tool.h"
#include "board/number_button.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "services/accessibility_settings.h"
#include "services/timer.h"

namespace tesserae {

void Board::PaintTile(int index) { PaintTiles(std::span<const int32_t>(&index, 1)); }

void Board::PaintTiles(std::span<const int32_t> indices) {
  TileModel& m = MutableModel();
  // The count of the last tile's number: a fill's tiles are all of one.
  auto counted = numTiles.end();
  int countedNumber = -1;
  for (int32_t index : indices) {
    if (index < 0 || static_cast<size_t>(index) >= m.count) continue;
    const size_t i = static_cast<size_t>(index);
    hasTilePainted = true;
    if (m.Painted(i)) continue;
    const bool wasErrored = m.Errored(i);
    m.status[i] = TileModel::kPainted;
    progressBits_.Set(i, true);
    progressChanges_.Mark(i);
    if (!progressDirty_) {
      progressDirty_ = true;
      dirtySince_ = world().time.time;
      dirtySinceWall_ = std::chrono::steady_clock::now();
    }
    ++paintedCount_;
    --unpaintedCount_;
    if (recordPaints_) timeLapse.Record(static_cast<uint32_t>(index));
    const int number = m.number[i];

    // Shown before the count: a paint that finishes its number moves the highlight
    // away, and this tile's highlight texel is cleared while it is still the number's.
    if (!layersHeld) ShowPainted(index);

    if (number != countedNumber) counted = numTiles.find(number), countedNumber = number;
    if (counted != numTiles.end()) {
      --counted->second;
      if (counted->second == 0) CompletePainting(number - 1);
    }

    if (wasErrored) {
      if (auto it = std::find(errors_.begin(), errors_.end(), index); it != errors_.end()) errors_.erase(it);
      if (errorLayer) errorLayer->Refresh(index);
    }
    ++changes_;
    if (unpaintedCount_ == 0) Complete();
  }
}

void Board::Complete() {
  isGameComplete = true;
  if (eventHandler) eventHandler->SetActive(false);
  timeLapse.Flush();
  // One transaction at the end of this frame: a kill leaves the picture finished or
  // still in progress, never between.
  progressDirty_ = false;
  PlayerPrefs::SetString(itemStatusPrefKey, kComplete);
  PlayerPrefs::DeleteKey(progressPrefKey);
  UpdateMywork();
  if (CompleteScreen::instance)
    CompleteScreen::instance->OnComplete(completeZoomSeconds, false);
  else
    Log::Warning("Board: no GameController to show the completion");
  if (boardCam && AccessibilitySettings::ReducedMotion())
    OnUpdateValue(maxOrthographicSize);
  else if (boardCam)
    world().tweens().ValueTo(gameObject(), boardCam->orthographicSize, maxOrthographicSize, completeZoomSeconds,
                             [this](float v) { OnUpdateValue(v); });
  Timer::Schedule(this, winSoundDelay, [] {
    if (Sound::instance)
      Sound::instance->Play(Sound::Others::Win, 1.0f);
    else
      Log::Warning("Board: no sound player for the win sound");
  });
}

void Board::ShowPainted(int index) {
  if (index < 0 || static_cast<size_t>(index) >= model().count) return;
  const bool lit = highlighted_ != 0 && model().number[static_cast<size_t>(index)] == highlighted_;
  for (BoardLayer* l : {mainLayer, coverLayer, lit ? highlightLayer : nullptr})
    if (l) l->Prefetch(index);
  if (mainLayer) mainLayer->Refresh(index);
  if (coverLayer) coverLayer->Refresh(index);
  UnHighlight(index);
}

void Board::ShowFilled(std::span<const MipTexture::Run> runs, int number) {
  if (mainLayer) mainLayer->RefreshPainted(runs, number);
  if (coverLayer) coverLayer->RefreshPainted(runs, number);
}

void Board::UnHighlightFilled(std::span<const MipTexture::Run> runs, int number) {
  // Only the highlighted number's tiles have a highlight texel to clear.
  if (highlightLayer && highlighted_ != 0 && highlighted_ == number) highlightLayer->RefreshPainted(runs, number);
}

void Board::PaintErrorTile(int index, int number) {
  TileModel& m = MutableModel();
  if (index < 0 || static_cast<size_t>(index) >= m.count) return;
  const size_t i = static_cast<size_t>(index);
  if (!m.Errored(i)) errors_.push_back(index);
  m.status[i] |= TileModel::kErrored;
  m.SetErrorNumber(i, static_cast<uint16_t>(std::clamp(number, 0, 0xFFFF)));
  if (errorLayer) errorLayer->Refresh(index);
  ++changes_;
  if (vibrationEnabled) VibrateOnError();
}

void Board::VibrateOnError() {
  float now = static_cast<float>(world().time.time);
  if (now - lastVibrateTime <= vibrateInterval) return;
  if (Haptics* h = world().services.haptics) {
    h->Vibrate();
  } else {
    static bool warned = false;
    if (!warned) Log::Warning("Board: no vibration device; errors do not vibrate");
    warned = true;
  }
  lastVibrateTime = now;
}

void Board::Highlight(int number) { MoveHighlight(number, false); }

void Board::MoveHighlight(int number, bool spread) {
  const TileModel& m = model();
  const int previous = highlighted_;
  highlighted_ = m.HasNumber(number) ? number : 0;
  ++changes_;
  if (!highlightLayer) return;
  // Only the texels of the two numbers change.
  if (spread)
    highlightLayer->SweepNumbers(previous, highlighted_);
  else
    highlightLayer->RefreshNumbers(previous, highlighted_);
}

bool Board::HighlightMoving() const { return highlightLayer && highlightLayer->Sweeping(); }

void Board::UnHighlight(int index) {
  if (highlighted_ == 0 || model().number[static_cast<size_t>(index)] != highlighted_) return;
  if (highlightLayer) highlightLayer->Refresh(index);
}

void Board::CompletePainting(int index) {
  if (!bottomButtons) return;
  if (index >= 0 && static_cast<size_t>(index) < bottomButtons->numButtons.size() && bottomButtons->numButtons[index])
    bottomButtons->numButtons[index]->CompletePainting();
  int n = GetSelectedNumber();
  if (n == -1) {
    bottomButtons->HideSelection();
  } else {
    bottomButtons->SetSelectionPosition(n - 1);
    // A number's worth of texels would be a hitch in the frame of the paint: they are
    // written a share a frame, unless a fill's spread still has tiles to show, whose
    // highlight only a whole rewrite clears.
    const bool spreading = layersHeld || (fillTool && fillTool->Spreading());
    MoveHighlight(n, !spreading);
  }
}

void Board::OnUpdateValue(float value) {
  if (boardCam) boardCam->orthographicSize = value;
  if (fixedCam) fixedCam->orthographicSize = value;
}

}  // namespace tesserae
