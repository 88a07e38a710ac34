/*
 * Each enabling refreshes the picture from GameState and, if a board is open, the stats line and
 * the confetti. Burst creates the pieces on first use, gives them new starting values on each
 * showing and resets age_. Update then derives every position from age_ and those values instead
 * of adding up steps, until kSeconds hides the confetti.
 */
#include "library/completion_reward.h"

#include <cmath>
#include <random>

#include "board/board.h"
#include "board/painting_time.h"
#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

namespace {
constexpr float kGravity = 1400;  // canvas units a second²
constexpr Vec2 kPieceSize{18, 28};

std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

std::string CompletionReward::StatsLine(int tiles, int colours, float seconds) {
  // Rounded before the unit is chosen, so 59.6 becomes 60 and reads "1 min". Minutes are cut, not
  // rounded: 3700 gives "1 h 1 min".
  const long s = std::lround(std::max(0.0f, seconds));
  std::string time;
  if (s < 60)
    time = std::to_string(s) + " s";
  else if (s < 3600)
    time = std::to_string(s / 60) + " min";
  else
    time = std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
  return Counted(tiles, "tile", "tiles") + " \u00b7 " + Counted(colours, "colour", "colours") + " \u00b7 " + time;
}

void CompletionReward::OnEnable() {
  Board* board = Board::instance;
  if (picture) {
    picture->sprite = GameState::colorImage;
    picture->color = GameState::colorImage ? Color::White() : Color::Clear();
  }
  if (!board) return;
  if (time) time->Save();
  if (stats)
    stats->text = StatsLine(static_cast<int>(board->TileStatus().size()), static_cast<int>(board->colors.size()),
                            time ? time->seconds() : 0);
  Burst(*board);
}

void CompletionReward::Burst(const Board& board) {
  // Without colours, the modulo that picks a piece's colour would divide by zero.
  if (!confetti || board.colors.empty()) return;
  if (pieces_.empty())
    for (int i = 0; i < kPieces; ++i) {
      GameObject* o = world().CreateUIObject("Confetti", confetti);
      Transform& t = o->transform();
      // Anchored to the top centre, so the start heights of 40 to 120 lie above the rect's top
      // edge.
      t.anchorMin = t.anchorMax = {0.5f, 1};
      t.sizeDelta = kPieceSize;
      Image* image = o->AddComponent<Image>();
      image->raycastTarget = false;
      pieces_.push_back({image, {}, {}, 0, 0});
    }
  // The same burst every time: a seeded spread, so a screenshot shows what it shows.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  const float width = confetti->transform().rect().width;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    p.start = {(unit(random) - 0.5f) * width * 0.9f, 40 + unit(random) * 80};
    p.velocity = {(unit(random) - 0.5f) * 420, 200 + unit(random) * 420};
    p.sway = 20 + unit(random) * 40;
    p.phase = unit(random) * 6.28f;
    Color c = board.colors[i % board.colors.size()];
    c.a = 1;
    p.image->color = c;
  }
  age_ = 0;
  confetti->SetActive(true);
  // Places the pieces at once, so a repeat showing doesn't begin with them where the last one
  // ended.
  Update();
}

void CompletionReward::Update() {
  // age_ starts out at kSeconds, so nothing moves before the first Burst.
  if (!confetti || age_ >= kSeconds) return;
  age_ += world().time.deltaTime;
  if (age_ >= kSeconds) {
    confetti->SetActive(false);
    return;
  }
  const float t = age_;
  // Opaque until the last half second, then linear: at 1.55 s of 1.8 the alpha is 0.5.
  const float fade = std::clamp((kSeconds - t) / 0.5f, 0.0f, 1.0f);
  for (Piece& p : pieces_) {
    Vec2 at = p.start + p.velocity * t;
    at.y -= kGravity * t * t / 2;
    at.x += p.sway * std::sin(p.phase + t * 7);
    p.image->transform().anchoredPosition = at;
    p.image->color.a = fade;
    // A piece turning over: its width shrinks and grows.
    p.image->transform().sizeDelta.x = kPieceSize.x * std::fabs(std::cos(p.phase + t * 9));
  }
}

}  // namespace tesserae
