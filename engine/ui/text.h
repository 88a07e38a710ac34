// A run of text drawn on a canvas, in one font (the backend's) at `fontSize` canvas
// units, placed in its rect by `alignment`.
//
// Implements: multi-line text (split on '\n'), alignment, preferred size measured with
// the backend's font metrics, or a fixed advance when there are none (deterministic
// layout in tests). Text kept inside its rect: words wrap onto more lines first, then
// the size shrinks to a floor, and only then do lines end in an ellipsis (Fit).
// Lacks: rich text, font styles and per-object fonts.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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
  // Keep the text inside its rect (a rect of no width or height is no box: the text
  // is drawn as it is).
  bool fitToRect = true;
  bool wrap = true;
  // The smallest size fitting may shrink to, canvas units; 0 takes 60 % of fontSize,
  // and never less than kMinCssPixels on screen.
  float minFontSize = 0;
  static constexpr float kMinCssPixels = 10;

  // The lines drawn and their size, as fitted to the rect.
  struct Fitted {
    std::vector<std::string> lines;
    float fontSize = 0;     // canvas units
    bool fits = true;       // inside the rect without an ellipsis
    bool wrapped = false;   // more lines than the text has
    bool shrunk = false;    // drawn below fontSize
    bool ellipsis = false;  // cut: the rect cannot hold it at the floor
    float width = 0;        // of the widest line, canvas units
    float height = 0;
  };
  const Fitted& Fit() const;

  // Width of the widest line, in canvas units.
  float preferredWidth() const;
  // Lines × line height; 0 for empty text.
  float preferredHeight() const;
  int lineCount() const;
  float LineHeight() const;
  float LineHeightAt(float size) const;
  float MeasureWidth(std::string_view line, float size) const;

 private:
  Fitted FitAt(float size, float boxWidth) const;
  struct FitKey {
    std::string text;
    float fontSize = 0, width = 0, height = 0, floor = 0, lineSpacing = 0;
    bool fitToRect = false, wrap = false;
    bool operator==(const FitKey&) const = default;
  };
  mutable FitKey fitKey_;
  mutable Fitted fitted_;
  mutable bool fittedOnce_ = false;
};

}  // namespace tesserae
