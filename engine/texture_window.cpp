/*
 * Keeps a small texture filled with the part of a big one that is asked for. Show clips the
 * request, then either moves the window and copies all of it, copies just the changed texels, or
 * copies nothing. Regions stay in source texels until CopyIn subtracts the corner of at_ to reach
 * window texels.
 */
#include "engine/texture_window.h"

#include <algorithm>
#include <cstring>

namespace tesserae {

namespace {
Texture::Region Intersect(Texture::Region a, Texture::Region b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Regions that do not meet get a side of 0, never a negative one, so CopyIn's empty test stops
  // there.
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
bool Inside(Texture::Region inner, Texture::Region outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}
}  // namespace

const std::shared_ptr<Texture>& TextureWindow::Show(const Texture& source, Texture::Region want) {
  const Texture::Region whole{0, 0, source.width(), source.height()};
  want = Intersect(want, whole);
  if (!window_) window_ = std::make_shared<Texture>();
  window_->filterMode = source.filterMode;
  // The last test catches a source that has shrunk, leaving the window partly outside it.
  const bool moved = source_ != &source || window_->empty() || !Inside(want, at_) || !Inside(at_, whole);
  // Another holder of the source marked it clean: its changed region no longer says
  // what the window lacks.
  const bool lost = source.cleanVersion() != version_;
  if (moved) {
    const int mx = want.width / 2, my = want.height / 2;
    // A want 300 wide at x 1000 becomes 600 wide from x 850, before the cut to the source.
    at_ = Intersect({want.x - mx, want.y - my, want.width + 2 * mx, want.height + 2 * my}, whole);
    source_ = &source;
    window_->Reshape(at_.width, at_.height);
    CopyIn(source, at_);
  } else if (source.version() != version_) {
    CopyIn(source, lost ? at_ : Intersect(source.dirtyRegion(), at_));
  }
  // This must follow the copy, since it empties the changed region that the copy reads.
  source.MarkClean();
  version_ = source.version();
  return window_;
}

void TextureWindow::CopyIn(const Texture& source, Texture::Region r) {
  if (r.empty()) return;
  const Texture::Region local{r.x - at_.x, r.y - at_.y, r.width, r.height};
  Color32* out = window_->MutablePixelsIn(local);
  const Color32* in = source.GetPixels32().data();
  const auto sw = static_cast<size_t>(source.width()), ww = static_cast<size_t>(at_.width);
  for (int y = 0; y < r.height; ++y)
    std::memcpy(out + static_cast<size_t>(local.y + y) * ww + static_cast<size_t>(local.x),
                in + static_cast<size_t>(r.y + y) * sw + static_cast<size_t>(r.x), sizeof(Color32) * r.width);
}

void TextureWindow::Clear() {
  if (window_) window_->Reshape(0, 0);
  at_ = {};
  source_ = nullptr;
  version_ = 0;
}

}  // namespace tesserae
