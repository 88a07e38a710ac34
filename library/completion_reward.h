// The completion dialog's reward: the finished picture shown large, what the player
// did (tiles painted, colours, time spent painting), and a short burst of confetti in
// the picture's own colours over it. Sits on the completion dialog; each showing
// fills it from the open board.
#pragma once
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Board;
class GameObject;
class Image;
class PaintingTime;
class Text;

class CompletionReward : public Component {
 public:
  Image* picture = nullptr;
  Text* stats = nullptr;
  GameObject* confetti = nullptr;  // a rect over the picture the pieces fall through
  PaintingTime* time = nullptr;
  static constexpr int kPieces = 48;
  static constexpr float kSeconds = 1.8f;

  // "96 tiles · 5 colours · 3 min"
  static std::string StatsLine(int tiles, int colours, float seconds);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  struct Piece {
    Image* image = nullptr;
    Vec2 start, velocity;
    float sway = 0, phase = 0;
  };
  void Burst(const Board& board);
  std::vector<Piece> pieces_;
  float age_ = kSeconds;
};

}  // namespace tesserae
