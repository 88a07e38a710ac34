// What the draw list builder's files share: its colour and rect helpers and the
// records it keeps between builds.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/draw_list.h"
#include "engine/mesh.h"

namespace tesserae::draw_list_parts {

// Color32::From rounds with lround; for values already in 0..1 adding a half and
// truncating is the same and several times cheaper, which shows at 24k vertices.
inline uint8_t ToByte(float v) {
  v = v < 0 ? 0 : (v > 1 ? 1 : v);
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}
inline Color32 ToColor32(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

inline Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Smallest rect holding both corners, whatever their order.
inline Rect RectOf(float x0, float y0, float x1, float y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

// A cell coordinate clamped to 0..count - 1 before it becomes an int, so a far-off
// view (or a stray NaN) cannot overflow the conversion.
inline int CellIndex(float cell, int count) {
  if (!(cell >= 1)) return 0;
  if (cell >= static_cast<float>(count - 1)) return count - 1;
  return static_cast<int>(cell);
}

}  // namespace tesserae::draw_list_parts

namespace tesserae {

struct DrawListBuilder::QuadGrid {
  std::weak_ptr<Mesh> mesh;
  uint64_t geometryVersion = std::numeric_limits<uint64_t>::max();
  long lastUsed = 0;
  bool quads = false;  // the mesh has the quad structure
  uint32_t quadCount = 0;
  Rect bounds;  // of every vertex, mesh local space
  // The grid (quad meshes of kGridMinQuads and more): each quad is listed in the cell
  // holding its centre; no quad reaches further than maxHalf from its centre.
  bool hasGrid = false;
  int cols = 0, rows = 0;
  float cellW = 1, cellH = 1;
  Vec2 maxHalf;
  std::vector<uint32_t> cellStart;  // cols × rows + 1
  std::vector<uint32_t> cellQuads;  // ascending within a cell
  std::vector<uint64_t> visible;    // scratch bit set, all zero between queries
};

struct DrawListBuilder::WorldItem {
  enum class Kind : uint8_t { Mesh, Sprite, TextMesh, Source };
  int order;
  Kind kind;
  Component* component;
  IDrawSource* source;
};

}  // namespace tesserae
