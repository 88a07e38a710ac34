// One paintable pixel of the board, as a light view: the board and the tile's index.
// The tile's state lives in the board's TileModel; a Tile is two words, cheap to copy
// and compare, and valid while the picture it came from stays open. A default Tile
// is "no tile" (false in a condition).
#pragma once
#include <cstdint>
#include <string>

#include "engine/math.h"

namespace tesserae {

class Board;
class GameObject;

// What every tile shares; lives once on the pool's template.
struct TileTemplate {
  Color highlight1{0.55f, 0.55f, 0.55f, 1};  // highlight at the whole-picture zoom
  Color highlight2{0.72f, 0.72f, 0.72f, 1};  // highlight at the closest zoom
  float numberHeight = 0.055f;               // number text height, world units (a tile is 0.1)
  Color numberColor{0.25f, 0.25f, 0.25f, 1};
  int numberSortingOrder = 5;  // above every layer, error tints (4) included
};

class Tile {
 public:
  static constexpr float size = 0.1f;  // world edge of a tile
  static constexpr float holdSeconds = 0.3f;
  static constexpr float errorAlpha = 0.0005f;  // the error tint's alpha, shown faint by the layer's material

  Tile() = default;
  Tile(Board* board, int32_t index) : board_(board), index_(index) {}
  explicit operator bool() const { return board_ != nullptr; }
  bool operator==(const Tile&) const = default;

  Board* board() const { return board_; }
  int index() const { return index_; }  // in the board's model and layers
  int x() const;                        // pixel column and row (row 0 at the bottom)
  int y() const;
  int number() const;   // palette number, 1-based
  Color color() const;  // the colour picture's pixel
  Color gray() const;   // the grey picture's pixel, 30 % toward white
  bool isPainted() const;
  bool isErrored() const;
  int errorNumber() const;                                // the last wrong number tried, 0 none
  Color errorColor() const;                               // that number's colour at errorAlpha; clear when none
  bool isHolding() const;                                 // went down and may turn into a hold
  float mouseDownTime() const;                            // game seconds of the last press while holding, else 0
  bool numberTextActive() const { return !isPainted(); }  // the number's object: off once painted
  bool textRendererEnabled() const;                       // the numbers are switched on for this zoom
  // The number as drawn.
  std::string NumberText() const { return std::to_string(number()); }
  bool NumberShown() const { return numberTextActive() && textRendererEnabled(); }

  // Applies GameState's selected number: a correct paint or an error.
  void Paint() const;
  bool IsPointerOverUIObject(const GameObject* exceptObject) const;
  // The three pointer hooks, routed by the board's grid look-up.
  void OnPointerDown() const;
  void OnPointerOver() const;
  void OnPointerUpAsButton() const;
  // Per-frame check while holding; false once the hold is over.
  bool Update() const;

 private:
  // With "Assist taps" on, the tile this touch paints instead of marking an error, or -1.
  int AssistTapTarget() const;

  Board* board_ = nullptr;
  int32_t index_ = -1;
};

}  // namespace tesserae
