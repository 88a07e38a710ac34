// The overview map: the picture in miniature (painted tiles in their colour, the rest
// grey) with the selected number's tiles still to paint marked, each with a ring (while
// there are few) so a single tile shows at any picture size. A tap on the map flies the camera to that
// point, zoomed in so the numbers show, and closes it; a tap beside it only closes it.
#pragma once
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class Board;
class Image;
class Texture;

class OverviewMap : public Component, public IPointerDownHandler, public IPointerClickHandler {
 public:
  static constexpr Color32 kMark{255, 0, 140, 255};  // a magenta none of the greys comes near
  static constexpr Color32 kRing{150, 0, 85, 255};   // the ring around it, white inside
  static constexpr Color32 kRingInner{255, 255, 255, 255};
  static constexpr int kMinSide = 256;
  // Rings only while they tell a few tiles apart; above this the marks alone show.
  static constexpr size_t kMaxRinged = 500;  // the map's texels a side at least, so rings stay round
  static constexpr float kFlySeconds = 0.45f;

  Board* board = nullptr;
  Image* picture = nullptr;    // on this component's object; the map is drawn into its sprite
  GameObject* root = nullptr;  // what opens and closes ("OverviewMap")

  // The tiles of `number` the map marks: its unpainted ones, in index order.
  static std::vector<int> Marked(const Board& board, int number);
  // The map of `board` with `number`'s remaining tiles marked, `scale` texels a picture
  // pixel (so texel (x, y) / scale is the picture's pixel).
  static std::shared_ptr<Texture> Render(const Board& board, int number, int scale);
  static int ScaleFor(int pictureSize);

  // Draws the map for the number selected now and shows it.
  void Open();
  void Close();
  bool IsOpen() const;
  // Flies to the picture point at `uv` (0..1 across the map, bottom-left origin) and
  // closes the map.
  void FlyTo(Vec2 uv);

  void OnPointerDown(PointerEventData&) override {}  // the press is the map's, not the backdrop's
  void OnPointerClick(PointerEventData& e) override;

 protected:
  // Leaving the screen (the back key while the map is up) closes it, so it never
  // greets the next picture with the last one's map.
  void OnDisable() override;
};

}  // namespace tesserae
