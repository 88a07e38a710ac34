// Triangles with one colour a vertex and 32-bit indices (a layer of a million quads
// needs more than 65,536 vertices). Colour changes are tracked as a dirty range, so a
// renderer re-uploads only what a paint touched.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace tesserae {

class Mesh {
 public:
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

  void SetVertices(std::vector<Vec3> v);
  void SetColors(std::vector<Color> c);
  void SetIndices(std::vector<uint32_t> i);
  void Clear();
  // Sets entries [first, first + count) to one colour: the cheap path for a paint.
  void SetColorRange(size_t first, size_t count, Color c);
  // Direct access for bulk recolouring; call MarkColorsDirty after writing.
  std::vector<Color>& MutableColors() { return colors_; }
  void MarkColorsDirty(size_t first, size_t count);
  void MarkAllColorsDirty() { MarkColorsDirty(0, colors_.size()); }
  // Flat 2D quads need no normals; kept so callers read like any engine's mesh code.
  void RecalculateNormals() {}

  // Bumped on every geometry change (vertices or indices) and every colour change.
  uint64_t geometryVersion() const { return geometryVersion_; }
  uint64_t colorVersion() const { return colorVersion_; }
  // The colour entries changed since the last TakeDirtyColors (empty when none).
  struct Range {
    size_t first = 0, count = 0;
  };
  Range TakeDirtyColors();
  // Bounds of the vertices, in local space.
  Rect Bounds() const;

 private:
  std::vector<Vec3> vertices_;
  std::vector<Color> colors_;
  std::vector<uint32_t> indices_;
  uint64_t geometryVersion_ = 0;
  uint64_t colorVersion_ = 0;
  size_t dirtyFirst_ = 0, dirtyEnd_ = 0;
};

}  // namespace tesserae
