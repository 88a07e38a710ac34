// Moving the board camera from code (find-next, keyboard play, double-click zoom): a
// view is the camera's centre and half-height. Where the zoom slider drives the
// camera the size goes through the slider, so the slider follows and the board's
// per-frame zoom update sees the change; the centre is clamped late in the frame as
// for a drag.
#pragma once
#include <functional>

#include "engine/math.h"

namespace tesserae {

class Board;
class GameObject;
struct TileModel;

struct BoardView {
  Vec2 centre;
  float size = 0;

  static BoardView Current(const Board& board);
  // Sets the camera (size clamped to the board's limits).
  static void Apply(Board& board, BoardView view);
  // The largest camera half-height at which the board shows its numbers, a little
  // inside the rules so a rounding never hides them.
  static float NumbersSize(const Board& board);
  // Eases the camera from where it is to `to` over `seconds` (a tween on `host`, whose
  // earlier flights stop), then calls `onArrived`. With reduced motion the camera is
  // there at once.
  static void Fly(Board& board, GameObject* host, BoardView to, float seconds, std::function<void()> onArrived = {});
  // The world centre of tile `index`; or of a tile of `model` on a board at `origin`
  // (its transform's position), for many tiles.
  static Vec2 TileCentre(const Board& board, int index);
  static Vec2 TileCentre(const TileModel& model, Vec3 origin, int index);
};

}  // namespace tesserae
