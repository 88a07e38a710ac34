// The last tiles, found for you: when the selected number has few tiles left (at most
// kFewTiles, or under 1 % of its tiles), arrows at the edges of the picture's free
// area point to those that are out of view, one arrow a direction (16 sectors), each
// aimed at the nearest such tile in its sector. Tapping an arrow flies there. Arrows
// vanish once their tiles are in view.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Board;
class Camera;
class GameObject;
class Sprite;
class Transform;

class EdgeArrows : public Component {
 public:
  static constexpr int kFewTiles = 20;
  static constexpr int kSectors = 16;
  static constexpr float kArrowCssPx = 44;  // a touch target
  static constexpr float kFlySeconds = 0.35f;

  struct Arrow {
    Vec2 at;      // screen pixels, origin bottom-left: where the arrow sits
    float angle;  // radians, towards the tile
    int tile;     // the tile it points to
  };

  Board* board = nullptr;                 // scene
  const Transform* topBar = nullptr;      // the free area lies between these two
  const Transform* paletteBar = nullptr;  // (screen rectangles, bottom-left origin)

  // Whether `number`'s tiles left call for arrows: some left, and at most kFewTiles or
  // under 1 % of its tiles.
  static bool FewLeft(int left, int total);
  // The arrows for `number` with the camera as it is, inside `free` (screen pixels,
  // bottom-left origin) inset by `inset` pixels from its edges.
  // `left`, kept by the caller between frames, holds the number's unpainted tiles, so
  // a frame looks at those few rather than at every tile of the number.
  struct LeftTiles {
    const void* model = nullptr;
    int number = 0;
    std::vector<int32_t> tiles;
  };
  static std::vector<Arrow> Compute(const Board& board, const Camera& camera, int number, Rect free, float inset,
                                    LeftTiles* left = nullptr);

  // The free area as of this frame.
  Rect FreeArea() const;
  const std::vector<Arrow>& arrows() const { return arrows_; }
  // Eases the camera to arrow `i`'s tile, zoomed in so that its number shows.
  void FlyTo(size_t i);

 protected:
  void LateUpdate() override;

 private:
  GameObject* ArrowObject(size_t i);

  std::vector<Arrow> arrows_;
  LeftTiles left_;
  std::vector<GameObject*> objects_;              // "EdgeArrow_<i>", made as needed, kept hidden
  std::vector<std::shared_ptr<Sprite>> sprites_;  // one a sector
};

}  // namespace tesserae
