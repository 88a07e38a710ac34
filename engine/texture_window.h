// A part of a big texture for a renderer to hold in place of the whole: close up, a
// 4096² picture's view is a few hundred texels a side, where the whole texture is a
// 64 MB copy in the driver for each layer drawn.
//
// The window covers the texels asked for with room to pan (half the asked size on each
// side), within the source; it is copied again only when a request leaves it. Writes to
// the source reach it through the source's changed region: the window takes the
// source's MarkClean for itself, so a renderer must not also hold the whole source (a
// copy it holds is sent whole again, as its version then names no clean state).
#pragma once
#include <cstdint>
#include <memory>

#include "engine/texture.h"

namespace tesserae {

class TextureWindow {
 public:
  // The window's texture, current with `source`, covering `want` (texels, y up).
  const std::shared_ptr<Texture>& Show(const Texture& source, Texture::Region want);
  // Where the window lies in the source's texels.
  Texture::Region region() const { return at_; }
  // Drops the window's pixels.
  void Clear();

 private:
  void CopyIn(const Texture& source, Texture::Region r);

  std::shared_ptr<Texture> window_;
  Texture::Region at_;
  const Texture* source_ = nullptr;
  uint64_t version_ = 0;  // the source's, as last copied
};

}  // namespace tesserae
