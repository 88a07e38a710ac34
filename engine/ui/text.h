// A run of text drawn on a canvas, in one font (the backend's) at `fontSize` canvas
// units, placed in its rect by `alignment`.
//
// Implements: multi-line text (split on '\n'), alignment, preferred size measured with
// the backend's font metrics, or a fixed advance when there are none (deterministic
// layout in tests).
// Lacks: word wrapping, best fit, rich text, font styles and per-object fonts.
#pragma once
#include <string>

#include "engine/ui/graphic.h"

namespace tesserae {

// Where content sits in its rect; also a grid layout's child alignment.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

class Text : public Graphic {
 public:
  std::string text;     // UTF-8
  float fontSize = 40;  // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  float lineSpacing = 1;  // × the font's line height

  // Width of the widest line, in canvas units.
  float preferredWidth() const;
  // Lines × line height; 0 for empty text.
  float preferredHeight() const;
  int lineCount() const;
  float LineHeight() const;
};

}  // namespace tesserae
