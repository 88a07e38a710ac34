// World renderers: a mesh, a sprite, a line of text. Each draws with a sorting order
// (higher on top) through every camera whose view it overlaps.
#pragma once
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class Mesh;
class Sprite;

// How a layer's vertex colours are shown. Alpha is blended as is, except that a
// quad whose alpha lies in (0, minVisibleAlpha) is drawn at `faintAlpha`: the board
// marks error squares with a near-zero alpha that must still show as a tint.
struct Material {
  std::string name = "Default";
  float minVisibleAlpha = 0;
  float faintAlpha = 0.45f;
};

class Renderer : public Component {
 public:
  int sortingOrder = 0;
};

class MeshRenderer : public Renderer {
 public:
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
};

class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color{1, 1, 1, 1};
};

class TextMesh : public Renderer {
 public:
  std::string text;
  float characterSize = 1;  // world units a font-size unit, times fontSize / 100
  float fontSize = 40;
  Color color{0, 0, 0, 1};
};

}  // namespace tesserae
