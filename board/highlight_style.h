// How the selected number's unpainted tiles stand out: each takes a blue tint of its
// own unpainted look (its grey at the whole-picture zoom, white close up), darker on a
// light square and lighter on a dark one, strong enough for a contrast ratio of at
// least kMinContrast against that look. A painted-over error is likewise pushed away
// from the unpainted look until it shows.
// Tints depend only on the unpainted look's luminance, so a board looks them up in a
// table of kLevels entries made once per zoom step.
#pragma once
#include <array>
#include <span>

#include "engine/math.h"
#include "services/color_vision.h"

namespace tesserae {

class HighlightStyle {
 public:
  static constexpr float kMinContrast = 1.6f;  // with room above the 1.5 a player needs
  static constexpr int kLevels = 64;

  // The colour vision the tints are chosen for: blue where red and green collapse,
  // red where blue and yellow do, grey where every hue does. Set when a picture opens.
  static void SetVision(ColorVisionMode mode);
  static ColorVisionMode vision();

  // The highlight of a tile whose unpainted square shows `unpainted`.
  static Color For(Color unpainted);
  // An error square's colour, `wrong` (the wrongly chosen number's colour) made to
  // stand out from `unpainted`.
  static Color ErrorFor(Color wrong, Color unpainted);
  // The same against every look in `around` (the tile's own unpainted look and its
  // neighbours' looks, highlighted or not): the mark drawn round an error tile.
  static Color ErrorFor(Color wrong, std::span<const Color> around);

  // The highlight of every unpainted grey moved toward white by `zoom`, by level.
  class Table {
   public:
    void Build(float zoom);  // for vision() as it is now
    Color Lookup(Color gray) const { return entries_[Level(gray)]; }
    static int Level(Color gray) {
      int l = static_cast<int>(Clamp01(gray.Brightness()) * (kLevels - 1) + 0.5f);
      return l;
    }

   private:
    std::array<Color, kLevels> entries_{};
  };
};

}  // namespace tesserae
