// Plays a finished picture's time-lapse on the board: the picture as it was before
// the first recorded paint, then the paints in order, over `seconds` whatever the
// picture's size, shown through the completion picture's sprite (over the board's
// layers when the tiles are still out). Afterwards the sprite is put back as it was
// and `onFinished` runs. Stop() ends a playback at once, the same way.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "services/time_lapse_gif.h"

namespace tesserae {

class GameObject;
class Sprite;
class Texture;

class TimeLapsePlayer : public Component {
 public:
  static constexpr float kSeconds = 5;
  static constexpr int kSortingOrder = 20;  // above every board layer and the numbers

  GameObject* completeArt = nullptr;  // with a SpriteRenderer
  float seconds = kSeconds;
  std::function<void()> onFinished;

  // `scale`: the sprite's world size a pixel over 0.01 (10 where the board's tiles
  // of 0.1 are out, 1 over the finished picture). False when there is nothing to play.
  bool Play(const Texture& color, const Texture* gray, const std::vector<uint32_t>& paintedTiles, float scale);
  void Stop();
  bool playing() const { return playing_; }
  // Paints shown `elapsed` seconds into a playback of `paints` over `seconds`.
  static size_t ShownAt(double elapsed, size_t paints, float seconds);
  size_t shown() const { return shown_; }
  size_t total() const { return input_.paintPixels.size(); }

 protected:
  void Update() override;
  void OnDisable() override { Stop(); }

 private:
  TimeLapseGif::Input input_;
  std::shared_ptr<Texture> texture_;
  std::shared_ptr<Sprite> previousSprite_;
  bool previousActive_ = false;
  float previousScale_ = 1;
  int previousOrder_ = 0;
  double startTime_ = 0;
  size_t shown_ = 0;
  bool playing_ = false;
};

}  // namespace tesserae
