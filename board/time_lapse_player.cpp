/*
 * Plays recorded paints into a texture that stands in for the completion picture's sprite. Play
 * builds the paint list and the texture, saves the renderer's state and swaps in its own; Update
 * writes pixels until the paints shown match the elapsed time; Stop restores what Play saved. The
 * saved fields mean something only while playing_ is set, which is why Stop does nothing
 * otherwise.
 */
#include "board/time_lapse_player.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/renderers.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace tesserae {

size_t TimeLapsePlayer::ShownAt(double elapsed, size_t paints, float seconds) {
  // The negated test also catches NaN, so a duration that is not positive shows everything at
  // once. Otherwise the count rounds down: 1000 paints over 5 seconds give 250 at 1.25 seconds.
  if (!(seconds > 0) || elapsed >= seconds) return paints;
  if (elapsed <= 0) return 0;
  return std::min(paints, static_cast<size_t>(static_cast<double>(paints) * elapsed / seconds));
}

bool TimeLapsePlayer::Play(const Texture& color, const Texture* gray, const std::vector<uint32_t>& paintedTiles,
                           float scale) {
  // A running playback must end before the state is saved, or its own sprite and scale would be
  // taken for the originals.
  Stop();
  auto* renderer = completeArt ? completeArt->GetComponent<SpriteRenderer>() : nullptr;
  if (!renderer || paintedTiles.empty()) return false;
  input_ = TimeLapseGif::FromRecording(color, gray, paintedTiles);
  if (input_.size <= 0 || input_.paintPixels.empty()) return false;
  texture_ = Texture::FromPixels(input_.size, input_.size, input_.start);
  if (!texture_) return false;
  texture_->filterMode = FilterMode::Point;
  previousSprite_ = renderer->sprite;
  previousActive_ = completeArt->activeSelf();
  previousScale_ = completeArt->transform().localScale().x;
  previousOrder_ = renderer->sortingOrder;
  renderer->sprite = Sprite::Create(texture_);
  renderer->sortingOrder = kSortingOrder;
  completeArt->transform().SetLocalScale({scale, scale, 1});
  completeArt->SetActive(true);
  startTime_ = world().time.time;
  shown_ = 0;
  playing_ = true;
  return true;
}

void TimeLapsePlayer::Update() {
  if (!playing_) return;
  const size_t target = ShownAt(world().time.time - startTime_, input_.paintPixels.size(), seconds);
  for (; shown_ < target; ++shown_) {
    uint32_t p = input_.paintPixels[shown_];
    texture_->SetPixel32(static_cast<int>(p % static_cast<uint32_t>(input_.size)),
                         static_cast<int>(p / static_cast<uint32_t>(input_.size)), input_.finished[p]);
  }
  if (shown_ < input_.paintPixels.size()) return;
  // Restoring comes before the callback, so onFinished finds the old sprite back and may start
  // another playback.
  Stop();
  if (onFinished) onFinished();
}

void TimeLapsePlayer::Stop() {
  if (!playing_) return;
  playing_ = false;
  if (auto* renderer = completeArt ? completeArt->GetComponent<SpriteRenderer>() : nullptr) {
    renderer->sprite = previousSprite_;
    renderer->sortingOrder = previousOrder_;
  }
  if (completeArt) {
    completeArt->transform().SetLocalScale({previousScale_, previousScale_, 1});
    completeArt->SetActive(previousActive_);
  }
  previousSprite_ = nullptr;
  texture_ = nullptr;
}

}  // namespace tesserae
