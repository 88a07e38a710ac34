// A big texture drawn as the tiles of it in view, so that a renderer holds those tiles
// and not the whole: close up, a 4096² board layer's view is a few hundred texels a
// side, where the whole level is a 64 MB copy in the driver for each layer drawn.
//
// A texture of more than kMinTexels texels is drawn as tiles of kTileTexels a side (the
// last in a row or column may be smaller), each a draw command of its own
// (DrawListBuilder::AddWorldTile) that names the finest level of the same MipTexture
// small enough to draw whole as its stand-in, and the level above when that is tiled
// too. A renderer that sends tiles a few a frame draws, in the place of a tile not sent
// yet, the level above's tile over it if it holds that, else the stand-in. Smaller textures, 1 MB at
// most, are one quad: a frame can send one whole, where a bigger one would be more
// than a frame's share (a 4096² layer's level 2 is 4 MB, level 1 16 MB).
#pragma once
#include <cstddef>

#include "engine/math.h"
#include "engine/mip_texture.h"
#include "engine/texture.h"

namespace tesserae {

class DrawListBuilder;

class TextureTiles {
 public:
  static constexpr int kTileTexels = 256;                // a tile's side: 256 KB of RGBA
  static constexpr size_t kMinTexels = size_t{1} << 18;  // more than 512² (1 MB) is tiled
  static bool Tiled(const Texture& texture) {
    return static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) > kMinTexels;
  }
  // Level k of `levels` over `worldRect` (the level's whole extent, its texels square
  // or not), drawn in `color`: tiled, only the tiles that meet `worldView`.
  static void AddLevel(DrawListBuilder& builder, const MipTexture& levels, int k, Rect worldRect, Color color,
                       Rect worldView);
};

}  // namespace tesserae
