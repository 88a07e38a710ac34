/*
 * Holds a mesh's data and records what changed, so a reader can refresh only that. New vertices or
 * indices raise geometryVersion_; a colour range edit raises colorVersion_ and widens a single
 * dirty range, which TakeDirtyColors returns and empties.
 */
#include "engine/mesh.h"

#include <algorithm>
#include <limits>

namespace tesserae {

void Mesh::SetVertices(std::vector<Vec3> v) {
  vertices_ = std::move(v);
  ++geometryVersion_;
}

void Mesh::SetColors(std::vector<Color> c) {
  colors_ = std::move(c);
  MarkAllColorsDirty();
}

void Mesh::SetIndices(std::vector<uint32_t> i) {
  indices_ = std::move(i);
  ++geometryVersion_;
}

void Mesh::Clear() {
  vertices_.clear();
  colors_.clear();
  indices_.clear();
  ++geometryVersion_;
  MarkAllColorsDirty();
}

void Mesh::SetColorRange(size_t first, size_t count, Color c) {
  if (first >= colors_.size()) return;
  // Subtracting avoids overflow in first + count. With 10 colours, first 8 and count 5 fill 2.
  count = std::min(count, colors_.size() - first);
  std::fill_n(colors_.begin() + static_cast<std::ptrdiff_t>(first), count, c);
  MarkColorsDirty(first, count);
}

void Mesh::MarkColorsDirty(size_t first, size_t count) {
  ++colorVersion_;
  if (dirtyEnd_ == dirtyFirst_) {
    dirtyFirst_ = first;
    dirtyEnd_ = first + count;
  } else {
    // One span covers both ranges: 2 to 4 and 10 to 12 become 2 to 12, unchanged colours included.
    dirtyFirst_ = std::min(dirtyFirst_, first);
    dirtyEnd_ = std::max(dirtyEnd_, first + count);
  }
}

Mesh::Range Mesh::TakeDirtyColors() {
  Range r{dirtyFirst_, dirtyEnd_ - dirtyFirst_};
  dirtyFirst_ = dirtyEnd_ = 0;
  return r;
}

Rect Mesh::Bounds() const {
  if (vertices_.empty()) return {};
  // Starts inside out, so the first vertex sets all four sides.
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Vec3& v : vertices_) {
    x0 = std::min(x0, v.x);
    y0 = std::min(y0, v.y);
    x1 = std::max(x1, v.x);
    y1 = std::max(y1, v.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace tesserae
