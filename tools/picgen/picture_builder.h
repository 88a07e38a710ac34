// Turns a parsed source into the picture pair the game loads: the colour texture and
// its grey twin, plus the number of palette numbers the board will make of it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/texture.h"
#include "tools/picgen/picture_source.h"

namespace tesserae {

struct BuiltPicture {
  std::string name;
  int size = 0;
  bool locked = false;
  // Distinct colours that become tiles: not transparent, not opaque white.
  int colors = 0;
  Texture color;  // row 0 at the bottom, like every texture
  Texture gray;
};

class PictureBuilder {
 public:
  // A puzzle needs a few numbers to be a puzzle, and more than this do not fit two
  // rows of the palette bar on a phone without paging through many pages.
  static constexpr int kMinColors = 3;
  static constexpr int kMaxColors = 40;

  // Runs the generator if the source names one, then checks every row against the
  // size and the palette. Appends every problem found to `errors`; a picture only
  // when there were none.
  static std::optional<BuiltPicture> Build(PictureSource source, std::vector<SourceError>& errors);

  // The grey the game shows before a tile is painted: the luminance
  // 0.299 R + 0.587 G + 0.114 B, rounded to a byte, as the create screen computes it
  // for a photo. Alpha is kept, so transparent stays transparent.
  static Color32 GrayOf(Color32 color);

  // What the board treats as "no tile".
  static bool IsBackground(Color32 color);
};

}  // namespace tesserae
