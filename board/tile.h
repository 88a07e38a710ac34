// One paintable pixel of the board. Tiles are plain records kept contiguously by the
// TilePooler, not scene objects: the board's meshes draw their squares, the board's
// grid look-up routes the pointer to them, and two flags stand for the number text's
// renderer and object. 104 bytes each.
#pragma once
#include <string>

#include "engine/math.h"

namespace tesserae {

class Board;
class GameObject;
class MainCamera;

// What every tile shares; lives once on the pool's template.
struct TileTemplate {
  Color highlight1{0.55f, 0.55f, 0.55f, 1};  // highlight at the whole-picture zoom
  Color highlight2{0.72f, 0.72f, 0.72f, 1};  // highlight at the closest zoom
  float numberHeight = 0.055f;               // number text height, world units (a tile is 0.1)
  Color numberColor{0.25f, 0.25f, 0.25f, 1};
  int numberSortingOrder = 5;  // above every layer, error tints (4) included
};

struct Tile {
  static constexpr float size = 0.1f;  // world edge of a tile
  static constexpr float holdSeconds = 0.3f;

  int x = 0, y = 0;  // pixel column and row (row 0 at the bottom)
  Color color;       // the colour picture's pixel
  Color gray;        // the grey picture's pixel, 30 % toward white
  int number = 0;    // palette number, 1-based
  int index = -1;    // in Board::tiles, tileStatus and the main and cover meshes
  Board* board = nullptr;
  MainCamera* mainCam = nullptr;
  GameObject* eventHandler = nullptr;  // the drag surface
  bool isPainted = false;
  bool isErrored = false;
  Color errorColor;
  int errorNumber = 0;
  float mouseDownTime = 0;  // game seconds
  bool isHolding = false;
  bool textRendererEnabled = true;  // the number's renderer
  bool numberTextActive = true;     // the tile's own object, which carries the number

  // The number as drawn.
  std::string NumberText() const { return std::to_string(number); }
  bool NumberShown() const { return numberTextActive && textRendererEnabled; }

  // Applies GameState's selected number: a correct paint or an error.
  void Paint();
  bool IsPointerOverUIObject(const GameObject* exceptObject) const;
  // The three pointer hooks, routed by the board's grid look-up.
  void OnPointerDown();
  void OnPointerOver();
  void OnPointerUpAsButton();
  // Per-frame check while holding; false once the hold is over.
  bool Update();
  // Unpainted and showing its number again.
  void ResetVariables();
};

}  // namespace tesserae
