// The world cameras' passes: meshes culled through a grid of their quads, sprites,
// text meshes and the draw sources, in sorting order.
#include "engine/draw_list.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

#include "engine/camera.h"
#include "engine/draw_list_parts.h"
#include "engine/draw_source.h"
#include "engine/game_object.h"
#include "engine/mesh.h"
#include "engine/renderers.h"
#include "engine/sprite.h"
#include "engine/world.h"

namespace tesserae {

using namespace draw_list_parts;

namespace {

// Quads in meshes smaller than this are tested one by one; a grid does not pay.
constexpr uint32_t kGridMinQuads = 64;
// Average quads a grid cell; small enough that a view's border cells waste little.
constexpr uint32_t kQuadsPerCell = 8;
// Limits each side of a grid when a mesh is very long and thin. At the limit a cell number stays
// below 4096 × 4096, which fits the int arithmetic in GridFor.
constexpr int kMaxGridSide = 4096;
// Grids of meshes not drawn for this many builds are dropped.
constexpr long kGridIdleBuilds = 120;

}  // namespace

// ---------------------------------------------------------------- camera passes

namespace {
uint64_t Mix(uint64_t h, uint64_t v) { return MixVersion(h, v); }
// Hashes the exact bit pattern, so the smallest change of a float counts. 0 and -0 differ too,
// which costs no more than a rebuild.
uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
uint64_t MixRect(uint64_t h, const Rect& r) {
  return Mix(Mix(Mix(Mix(h, Bits(r.x)), Bits(r.y)), Bits(r.width)), Bits(r.height));
}
uint64_t MixColor(uint64_t h, const Color& c) {
  return Mix(Mix(Mix(Mix(h, Bits(c.r)), Bits(c.g)), Bits(c.b)), Bits(c.a));
}
// Position and scale in x and y are the parts of a transform that the mesh, sprite and text mesh
// methods read; depth is left out because it does not change the list.
uint64_t MixPlace(uint64_t h, const Transform& t) {
  const Vec3 p = t.position(), s = t.lossyScale();
  return Mix(Mix(Mix(Mix(h, Bits(p.x)), Bits(p.y)), Bits(s.x)), Bits(s.y));
}
}  // namespace

// Hashes the pass's inputs without touching vertex data, so checking an unchanged pass stays
// cheap. It has to keep up with the draw methods: a value one of them starts to read must be mixed
// in here, or a change of that value would leave the old list on screen.
uint64_t DrawListBuilder::PassSignature(const Camera& camera, Rect view) const {
  uint64_t h = MixRect(Mix(Mix(17, static_cast<uint64_t>(frame_.width)), static_cast<uint64_t>(frame_.height)), view);
  h = MixColor(Mix(h, camera.clearColor), camera.backgroundColor);
  for (const WorldItem& item : worldItems_) {
    // Items are mixed in drawing order with their address and kind, so adding, removing or
    // reordering a renderer is meant to change the result.
    h = Mix(Mix(h, reinterpret_cast<uintptr_t>(item.component)), static_cast<uint64_t>(item.kind));
    switch (item.kind) {
      case WorldItem::Kind::Mesh: {
        const auto& r = *static_cast<const MeshRenderer*>(item.component);
        h = MixPlace(Mix(h, reinterpret_cast<uintptr_t>(r.mesh.get())), r.transform());
        // The two version numbers stand in for the mesh's arrays. They are separate because a
        // change of colours alone must renew the list but not the culling grid, which GridFor ties
        // to the geometry version.
        if (r.mesh) h = Mix(Mix(h, r.mesh->geometryVersion()), r.mesh->colorVersion());
        if (r.material) h = Mix(Mix(h, Bits(r.material->minVisibleAlpha)), Bits(r.material->faintAlpha));
        break;
      }
      case WorldItem::Kind::Sprite: {
        const auto& r = *static_cast<const SpriteRenderer*>(item.component);
        h = MixColor(MixPlace(Mix(h, reinterpret_cast<uintptr_t>(r.sprite.get())), r.transform()), r.color);
        if (r.sprite) {
          h = MixRect(Mix(h, reinterpret_cast<uintptr_t>(r.sprite->texture.get())), r.sprite->rect);
          h = MixRect(h, r.sprite->localBounds());
          if (r.sprite->texture)
            h = Mix(Mix(Mix(h, static_cast<uint64_t>(r.sprite->texture->filterMode)), r.sprite->texture->width()),
                    r.sprite->texture->height());
        }
        break;
      }
      case WorldItem::Kind::TextMesh: {
        const auto& t = *static_cast<const TextMesh*>(item.component);
        h = MixColor(MixPlace(Mix(h, std::hash<std::string>{}(t.text)), t.transform()), t.color);
        h = Mix(Mix(h, Bits(t.characterSize)), Bits(t.fontSize));
        break;
      }
      case WorldItem::Kind::Source: {
        // A source answering 0 cannot tell whether it changed, and one such source makes the whole
        // pass unsigned, so it is rebuilt each time.
        const uint64_t v = item.source->DrawVersion(*this);
        if (v == 0) return 0;
        h = Mix(h, v);
        break;
      }
    }
  }
  // 0 is reserved for a pass that cannot be signed, so a hash that happens to come out as 0 is
  // moved to 1.
  return h != 0 ? h : 1;
}

// Either keeps the list this pass produced last time or builds it again from worldItems_, whose
// order is the drawing order.
void DrawListBuilder::DrawCameraPass(const Camera& camera) {
  const Rect view = camera.ViewRect();
  // An empty view or screen still gets a list, so the camera's clear is carried out, but no items.
  // Its signature stays 0 and it is never reused.
  const bool drawable = view.width > 0 && view.height > 0 && frame_.width > 0 && frame_.height > 0;
  uint64_t signature = 0;
  if (drawable) {
    // The transform is set before the signature is taken because DrawVersion receives this builder
    // and may ask it for screen positions or pixels per unit.
    SetCamera(camera, frame_.width, frame_.height);
    signature = PassSignature(camera, view);
    // Nothing in the pass changed: last frame's list stands as it is.
    if (signature != 0 && listCount_ < frame_.lists.size() && frame_.lists[listCount_].signature == signature &&
        frame_.lists[listCount_].camera == &camera) {
      // Reuse goes by place in the frame: the list compared is the one at this pass's own
      // position. If an extra camera comes first, the later passes no longer line up with their
      // old lists and are built again.
      list_ = &frame_.lists[listCount_++];
      // The frame's texture array must also name what a kept list samples, since no draw method
      // runs here to register it. The set drops textures another list has already added.
      for (const auto& t : list_->textures)
        if (keptTextures_.insert(t.get()).second) frame_.textures.push_back(t);
      ++stats_.listsReused;
      return;
    }
  }
  BeginList();
  list_->camera = &camera;
  list_->clear = camera.clearColor;
  list_->clearColor = camera.backgroundColor;
  list_->signature = signature;
  // AddWorldTile culls against the clip when one is set. Camera passes have none, so a source's
  // tiles are tested against the screen.
  clip_ = false;
  if (!drawable) return;
  for (const WorldItem& item : worldItems_) {
    switch (item.kind) {
      case WorldItem::Kind::Mesh:
        DrawMesh(*static_cast<MeshRenderer*>(item.component), view);
        break;
      case WorldItem::Kind::Sprite:
        DrawSprite(*static_cast<SpriteRenderer*>(item.component), view);
        break;
      case WorldItem::Kind::TextMesh:
        DrawTextMesh(*static_cast<TextMesh*>(item.component), view);
        break;
      case WorldItem::Kind::Source:
        item.source->AppendDraw(*this, camera, view);
        break;
    }
  }
}

// Returns the mesh's cached culling data, rebuilding it when the geometry version differs. The
// result has one of three forms, which DrawMesh follows: quads with a grid, quads without one
// because they are few, or no quad structure, with just the bounds filled in.
DrawListBuilder::QuadGrid& DrawListBuilder::GridFor(const std::shared_ptr<Mesh>& mesh) {
  std::unique_ptr<QuadGrid>& slot = grids_[mesh.get()];
  if (!slot) slot = std::make_unique<QuadGrid>();
  QuadGrid& g = *slot;
  g.lastUsed = buildCount_;
  // The map is keyed by address, and a new mesh can be allocated where a dead one was. The weak
  // pointer tells them apart: for the dead mesh it locks to null, which does not equal the new
  // pointer.
  if (g.mesh.lock() == mesh && g.geometryVersion == mesh->geometryVersion()) return g;

  ++stats_.meshGridsBuilt;
  g.mesh = mesh;
  g.geometryVersion = mesh->geometryVersion();
  const auto& v = mesh->vertices();
  const auto& idx = mesh->indices();
  const size_t n = v.size();
  g.hasGrid = false;
  // The counts are checked first because they are cheap: 400 vertices need exactly 600 indices.
  // Whether the indices stay inside their own quads is checked in the loop below.
  g.quads = n > 0 && n % 4 == 0 && idx.size() == n / 4 * 6 && n / 4 <= std::numeric_limits<uint32_t>::max();
  g.quadCount = g.quads ? static_cast<uint32_t>(n / 4) : 0;

  // One pass over the quads: the index check, every quad's centre, the bounds and the
  // largest half extent. (Meshes this size are cold in the cache; a pass each costs.)
  std::vector<Vec2>& centres = gridCentres_;
  centres.resize(g.quadCount);
  float maxHalfX = 0, maxHalfY = 0;
  float bx0 = std::numeric_limits<float>::max(), by0 = bx0, bx1 = -bx0, by1 = -bx0;
  for (uint32_t q = 0; q < g.quadCount; ++q) {
    const uint32_t* qi = &idx[6 * size_t{q}];
    const uint32_t base = 4 * q;
    // Unsigned: an index below the quad's first vertex wraps round and fails too.
    if ((qi[0] - base) > 3 || (qi[1] - base) > 3 || (qi[2] - base) > 3 || (qi[3] - base) > 3 || (qi[4] - base) > 3 ||
        (qi[5] - base) > 3) {
      // One stray index makes the whole mesh a plain triangle mesh. The bounds gathered so far are
      // partial, so the mesh's own are used instead.
      g.quads = false;
      g.quadCount = 0;
      break;
    }
    const Vec3* p = &v[4 * size_t{q}];
    const float x0 = std::min(std::min(p[0].x, p[1].x), std::min(p[2].x, p[3].x));
    const float x1 = std::max(std::max(p[0].x, p[1].x), std::max(p[2].x, p[3].x));
    const float y0 = std::min(std::min(p[0].y, p[1].y), std::min(p[2].y, p[3].y));
    const float y1 = std::max(std::max(p[0].y, p[1].y), std::max(p[2].y, p[3].y));
    centres[q] = {(x0 + x1) / 2, (y0 + y1) / 2};
    maxHalfX = std::max(maxHalfX, (x1 - x0) / 2);
    maxHalfY = std::max(maxHalfY, (y1 - y0) / 2);
    bx0 = std::min(bx0, x0);
    bx1 = std::max(bx1, x1);
    by0 = std::min(by0, y0);
    by1 = std::max(by1, y1);
  }
  g.bounds = g.quads ? Rect{bx0, by0, bx1 - bx0, by1 - by0} : mesh->Bounds();
  // A small mesh keeps its quad flag and bounds and leaves hasGrid false; DrawMesh then tests its
  // quads in turn.
  if (!g.quads || g.quadCount < kGridMinQuads) {
    g.cellStart.clear();
    g.cellQuads.clear();
    g.visible.clear();
    return g;
  }
  g.maxHalf = {maxHalfX, maxHalfY};
  const Rect& b = g.bounds;
  const double cells = std::max<double>(1, g.quadCount / kQuadsPerCell);
  const double aspect = (b.width > 0 && b.height > 0) ? b.width / b.height : 1;
  // Columns and rows are chosen to make cells roughly square. 8000 quads over 200 by 50 want 1000
  // cells at an aspect of 4: the root of 4000 rounds to 63 columns, and 1000/63 rounds up to 16
  // rows. A mesh with no extent in one direction gets a single column or row there.
  g.cols = b.width > 0 ? std::clamp(static_cast<int>(std::lround(std::sqrt(cells * aspect))), 1, kMaxGridSide) : 1;
  g.rows = b.height > 0 ? std::clamp(static_cast<int>(std::ceil(cells / g.cols)), 1, kMaxGridSide) : 1;
  g.cellW = b.width > 0 ? b.width / g.cols : 1;
  g.cellH = b.height > 0 ? b.height / g.rows : 1;

  const size_t cellCount = static_cast<size_t>(g.cols) * g.rows;
  g.cellStart.assign(cellCount + 1, 0);
  std::vector<uint32_t>& cellOfQuad = gridCells_;
  cellOfQuad.resize(g.quadCount);
  const float invW = 1 / g.cellW, invH = 1 / g.cellH;
  for (uint32_t q = 0; q < g.quadCount; ++q) {
    // A centre on the far edge of the bounds works out at the column count itself, one past the
    // end; CellIndex brings it back into the last cell.
    const int x = CellIndex((centres[q].x - b.x) * invW, g.cols);
    const int y = CellIndex((centres[q].y - b.y) * invH, g.rows);
    cellOfQuad[q] = static_cast<uint32_t>(y * g.cols + x);
    // Counts go one slot to the right so that the running sum below turns them into starts. Cells
    // holding 2, 0 and 3 quads give 0, 2, 0, 3, then 0, 2, 2, 5: cell c owns the range from
    // cellStart[c] up to cellStart[c + 1].
    ++g.cellStart[cellOfQuad[q] + 1];
  }
  for (size_t c = 0; c < cellCount; ++c) g.cellStart[c + 1] += g.cellStart[c];
  g.cellQuads.resize(g.quadCount);
  std::vector<uint32_t>& fill = gridFill_;
  // The write positions advance as quads are placed, so they are a copy; cellStart has to keep the
  // starts for later queries.
  fill.assign(g.cellStart.begin(), g.cellStart.end() - 1);
  // Taking quads in mesh order is what leaves them ascending within a cell.
  for (uint32_t q = 0; q < g.quadCount; ++q) g.cellQuads[fill[cellOfQuad[q]]++] = q;
  g.visible.assign((g.quadCount + 63) / 64, 0);
  g.hasGrid = true;
  return g;
}

void DrawListBuilder::EvictGrids() {
  // The sweep runs on every 64th build, so an idle grid can outlive the limit a little. One last
  // used at build 10 is 118 builds old at 128 and stays, then goes at 192. A reused pass does not
  // call GridFor, so its grids age as well and are built again when the pass next is.
  if (buildCount_ % 64 != 0) return;
  std::erase_if(grids_, [this](const auto& entry) {
    return entry.second->mesh.expired() || buildCount_ - entry.second->lastUsed > kGridIdleBuilds;
  });
}

// Culls in mesh space, then writes the survivors in screen space. The vertices copied are those of
// visible quads or triangles, renumbered for the list, so the mesh's own indices are not used as
// they stand.
void DrawListBuilder::DrawMesh(const MeshRenderer& renderer, Rect view) {
  const std::shared_ptr<Mesh>& meshPtr = renderer.mesh;
  if (!meshPtr || meshPtr->vertices().empty() || meshPtr->indices().empty()) return;
  const Mesh& mesh = *meshPtr;
  const Transform& t = renderer.transform();
  const Vec3 p = t.position();
  const Vec3 s = t.lossyScale();
  // A flat scale has no area to draw, and the division by it below would fail.
  if (s.x == 0 || s.y == 0) return;
  // The view in the mesh's own space, so the cull tests raw vertices.
  const Rect local =
      RectOf((view.x - p.x) / s.x, (view.y - p.y) / s.y, (view.xMax() - p.x) / s.x, (view.yMax() - p.y) / s.y);
  QuadGrid& g = GridFor(meshPtr);
  if (!g.bounds.Overlaps(local)) return;

  // Folds the object's and the camera's transforms into one multiply and add a vertex. With object
  // scale 2 at x 5, camera scale 100 and offset 400, ax is 200 and bx 900: a vertex at 1 lands on
  // 1100, the same as (1 × 2 + 5) × 100 + 400.
  const float ax = s.x * scaleX_, bx = p.x * scaleX_ + offsetX_;
  const float ay = s.y * scaleY_, by = p.y * scaleY_ + offsetY_;
  const Material* material = renderer.material.get();
  const float minAlpha = material ? material->minVisibleAlpha : 0;
  const float faint = material ? material->faintAlpha : 0;
  const auto& verts = mesh.vertices();
  const auto& colors = mesh.colors();
  const auto& idx = mesh.indices();
  // Colours count when there is one for each vertex; otherwise the mesh is drawn white and colors
  // is not indexed.
  const bool hasColors = colors.size() == verts.size();
  auto colorOf = [&](size_t i) {
    Color c = hasColors ? colors[i] : Color::White();
    // An alpha of exactly 0 is left alone, so hidden vertices stay hidden and the transparency
    // tests below can still drop them.
    if (c.a > 0 && c.a < minAlpha) c.a = faint;
    return ToColor32(c);
  };
  auto emitVertex = [&](size_t i, Color32 c) {
    list_->vertices.push_back({{ax * verts[i].x + bx, ay * verts[i].y + by}, c, {0, 0}});
  };

  BeginTriangles(nullptr, FilterMode::Point);
  if (g.quads) {
    auto quadVisible = [&](uint32_t q) {
      const Vec3* v = &verts[4 * size_t{q}];
      float x0 = std::min(std::min(v[0].x, v[1].x), std::min(v[2].x, v[3].x));
      float x1 = std::max(std::max(v[0].x, v[1].x), std::max(v[2].x, v[3].x));
      float y0 = std::min(std::min(v[0].y, v[1].y), std::min(v[2].y, v[3].y));
      float y1 = std::max(std::max(v[0].y, v[1].y), std::max(v[2].y, v[3].y));
      // Strict comparisons: a quad that merely touches the view's edge covers none of it and is
      // left out.
      return x1 > local.x && x0 < local.xMax() && y1 > local.y && y0 < local.yMax();
    };
    // Visible quads first, in mesh order (later quads draw over earlier ones), then
    // written straight into the list's arrays.
    std::vector<uint32_t>& visible = visibleQuads_;
    visible.clear();
    if (!g.hasGrid) {
      for (uint32_t q = 0; q < g.quadCount; ++q)
        if (quadVisible(q)) visible.push_back(q);
      stats_.quadsConsidered += g.quadCount;
    } else {
      // Candidates from the cells whose centres could reach the view, marked in a
      // bit set so that reading it back gives them in mesh order.
      const Rect& b = g.bounds;
      // Quads are filed by centre, so the view is widened by the largest half extent. With a view
      // from 0 to 10 and a half extent of 2, a quad centred at 11.5 reaches back to 9.5 and is
      // found.
      const float qx0 = local.x - g.maxHalf.x, qx1 = local.xMax() + g.maxHalf.x;
      const float qy0 = local.y - g.maxHalf.y, qy1 = local.yMax() + g.maxHalf.y;
      // CellIndex clamps, so without this test a view wholly outside the mesh would still search
      // the nearest border cells.
      if (qx1 >= b.x && qx0 <= b.xMax() && qy1 >= b.y && qy0 <= b.yMax()) {
        const int cx0 = CellIndex((qx0 - b.x) / g.cellW, g.cols), cx1 = CellIndex((qx1 - b.x) / g.cellW, g.cols);
        const int cy0 = CellIndex((qy0 - b.y) / g.cellH, g.rows), cy1 = CellIndex((qy1 - b.y) / g.cellH, g.rows);
        // lo and hi bound the quads marked, so the read-back visits just the words between them.
        // If none was marked, lo stays above hi and the loop does not run.
        uint32_t lo = std::numeric_limits<uint32_t>::max(), hi = 0;
        for (int cy = cy0; cy <= cy1; ++cy) {
          for (int cx = cx0; cx <= cx1; ++cx) {
            const size_t cell = static_cast<size_t>(cy) * g.cols + cx;
            for (uint32_t k = g.cellStart[cell]; k < g.cellStart[cell + 1]; ++k) {
              const uint32_t q = g.cellQuads[k];
              ++stats_.quadsConsidered;
              if (!quadVisible(q)) continue;
              // One bit a quad, 64 to a word: quad 130 is bit 2 of word 2.
              g.visible[q >> 6] |= uint64_t{1} << (q & 63);
              lo = std::min(lo, q);
              hi = std::max(hi, q);
            }
          }
        }
        for (uint32_t w = lo >> 6; lo <= hi && w <= (hi >> 6); ++w) {
          uint64_t bits = g.visible[w];
          // Clearing each word as it is read restores the all-zero state the next query starts
          // from, without wiping the whole set.
          g.visible[w] = 0;
          while (bits) {
            visible.push_back(w * 64 + static_cast<uint32_t>(std::countr_zero(bits)));
            // Drops the lowest set bit, the one just recorded.
            bits &= bits - 1;
          }
        }
      }
    }
    auto& outVertices = list_->vertices;
    auto& outIndices = list_->indices;
    const size_t v0 = outVertices.size(), i0 = outIndices.size();
    // Sized for every visible quad up front and cut back after the loop, since transparent quads
    // are skipped. The write pointers taken below stay valid because neither array grows in
    // between.
    outVertices.resize(v0 + 4 * visible.size());
    outIndices.resize(i0 + 6 * visible.size());
    DrawVertex* ov = outVertices.data() + v0;
    int32_t* oi = outIndices.data() + i0;
    int32_t base = static_cast<int32_t>(v0);
    for (uint32_t q : visible) {
      const size_t first = 4 * size_t{q};
      const Color32 c[4] = {colorOf(first), colorOf(first + 1), colorOf(first + 2), colorOf(first + 3)};
      if ((c[0].a | c[1].a | c[2].a | c[3].a) == 0) continue;  // fully transparent: draws nothing
      for (int k = 0; k < 4; ++k) {
        const Vec3& p3 = verts[first + k];
        *ov++ = {{ax * p3.x + bx, ay * p3.y + by}, c[k], {0, 0}};
      }
      const uint32_t* qi = &idx[6 * size_t{q}];
      // Subtracting the quad's first vertex leaves 0 to 3, as GridFor has checked, and base is
      // where its four vertices went in the list. Index 22 of quad 5 is 2 past vertex 20, so it
      // becomes base + 2.
      for (int k = 0; k < 6; ++k) *oi++ = base + static_cast<int32_t>(qi[k] - first);
      base += 4;
      ++stats_.quadsDrawn;
    }
    outVertices.resize(static_cast<size_t>(ov - outVertices.data()));
    outIndices.resize(static_cast<size_t>(oi - outIndices.data()));
  } else {
    const size_t n = verts.size();
    // Meshes without the quad structure were not checked by GridFor, so indices are tested against
    // the vertex count here. An incomplete last triple is ignored, and shared vertices are written
    // again for each triangle. In this branch quadsConsidered counts triangles.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      const uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
      if (a >= n || b >= n || c >= n) continue;
      ++stats_.quadsConsidered;
      float x0 = std::min({verts[a].x, verts[b].x, verts[c].x}), x1 = std::max({verts[a].x, verts[b].x, verts[c].x});
      float y0 = std::min({verts[a].y, verts[b].y, verts[c].y}), y1 = std::max({verts[a].y, verts[b].y, verts[c].y});
      if (!(x1 > local.x && x0 < local.xMax() && y1 > local.y && y0 < local.yMax())) continue;
      Color32 ca = colorOf(a), cb = colorOf(b), cc = colorOf(c);
      if ((ca.a | cb.a | cc.a) == 0) continue;
      const int32_t base = static_cast<int32_t>(list_->vertices.size());
      emitVertex(a, ca);
      emitVertex(b, cb);
      emitVertex(c, cc);
      list_->indices.insert(list_->indices.end(), {base, base + 1, base + 2});
    }
  }
  EndTriangles();
}

void DrawListBuilder::DrawSprite(const SpriteRenderer& renderer, Rect view) {
  const Sprite* sprite = renderer.sprite.get();
  if (!sprite || !sprite->texture || sprite->texture->empty()) return;
  const Transform& t = renderer.transform();
  const Vec3 p = t.position();
  const Vec3 s = t.lossyScale();
  const Rect lb = sprite->localBounds();
  // With a negative scale wx0 lies to the right of wx1. The cull takes the ordered rect, while the
  // vertices keep this order so that the texture is mirrored with them.
  const float wx0 = p.x + s.x * lb.x, wx1 = p.x + s.x * lb.xMax();
  const float wy0 = p.y + s.y * lb.y, wy1 = p.y + s.y * lb.yMax();
  if (!RectOf(wx0, wy0, wx1, wy1).Overlaps(view)) return;
  const Texture& tex = *sprite->texture;
  const float tw = static_cast<float>(tex.width()), th = static_cast<float>(tex.height());
  const float u0 = sprite->rect.x / tw, u1 = sprite->rect.xMax() / tw;
  // v runs down from the top row, so the sprite's upper edge has the smaller v.
  const float vTop = 1 - sprite->rect.yMax() / th, vBottom = 1 - sprite->rect.y / th;
  Color32 c = ToColor32(renderer.color);
  if (c.a == 0) return;
  KeepTexture(sprite->texture);
  const int32_t base = static_cast<int32_t>(BeginTriangles(&tex, tex.filterMode));
  // Corners carry their own texture coordinates, so a negative scale mirrors the image.
  const Vec2 bl = WorldToScreen({wx0, wy0}), tr = WorldToScreen({wx1, wy1});
  auto& vs = list_->vertices;
  vs.push_back({{bl.x, bl.y}, c, {u0, vBottom}});
  vs.push_back({{bl.x, tr.y}, c, {u0, vTop}});
  vs.push_back({{tr.x, tr.y}, c, {u1, vTop}});
  vs.push_back({{tr.x, bl.y}, c, {u1, vBottom}});
  // The vertices go bottom-left, top-left, top-right, bottom-right, and the two triangles share
  // the diagonal from bottom-right to top-left.
  list_->indices.insert(list_->indices.end(), {base, base + 3, base + 1, base + 3, base + 2, base + 1});
  ++stats_.quadsDrawn;
  EndTriangles();
}

void DrawListBuilder::DrawTextMesh(const TextMesh& text, Rect view) {
  if (text.text.empty()) return;
  const Transform& t = text.transform();
  const Vec3 p = t.position();
  // A character size of 1 and a font size of 50 at scale 2 give an em of 1 world unit.
  const float em = text.characterSize * text.fontSize / 100 * std::fabs(t.lossyScale().y);
  if (!(em > 0)) return;
  std::string_view rest = text.text;
  std::vector<std::string_view> lines;
  size_t longest = 0;
  // Always yields at least one line. A newline at the very end adds an empty last line, which
  // draws nothing but still counts towards the block's height and so shifts the centring.
  for (;;) {
    size_t nl = rest.find('\n');
    lines.push_back(rest.substr(0, nl));
    longest = std::max(longest, lines.back().size());
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  // The width is the backend's to measure; a generous guess is enough to cull.
  const float lineHeight = em * 1.2f;
  // Allows two ems of width for each byte of the longest line. UTF-8 uses one or more bytes a
  // character, so longer encodings just make the estimate wider.
  const float halfW = em * static_cast<float>(longest), halfH = lineHeight * lines.size() / 2;
  if (!Rect{p.x - halfW, p.y - halfH, 2 * halfW, 2 * halfH}.Overlaps(view)) return;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // Lines are centred as a block on the object. Two lines at an em of 1 are 1.2 apart, so their
    // centres sit 0.6 above and 0.6 below it.
    float y = p.y + halfH - (static_cast<float>(i) + 0.5f) * lineHeight;
    AddWorldText(lines[i], {p.x, y}, em, text.color);
  }
}

void DrawListBuilder::AddWorldText(std::string_view text, Vec2 worldPosition, float worldHeight, Color color,
                                   Vec2 pivot, Color outline) {
  // scaleY_ is negative because screen y runs down; PixelsPerUnit turns it positive, which keeps
  // the em size positive too.
  AddText(text, WorldToScreen(worldPosition), worldHeight * PixelsPerUnit(), color, pivot, outline);
}

void DrawListBuilder::AddWorldQuad(Rect worldRect, Color color, const std::shared_ptr<Texture>& texture, Rect uv) {
  // The world rect's top-left and bottom-right corners are converted, which are also the top-left
  // and bottom-right on screen after the flip in y.
  Vec2 a = WorldToScreen({worldRect.x, worldRect.yMax()});
  Vec2 b = WorldToScreen({worldRect.xMax(), worldRect.y});
  AddQuad(RectOf(a.x, a.y, b.x, b.y), color, texture, uv);
}

void DrawListBuilder::AddWorldTile(Vec2 from, Vec2 to, Color color, const std::shared_ptr<Texture>& texture,
                                   Texture::Region part, const std::shared_ptr<Texture>& standIn, int standInShift,
                                   const std::shared_ptr<Texture>& coarser) {
  if (!list_ || !texture || texture->empty() || part.empty()) return;
  const Color32 c = ToColor32(color);
  if (c.a == 0) return;
  // Each corner straight from its world coordinate: a neighbour's shared edge lands on
  // the same screen coordinate, where a width added back could miss it by a rounding.
  const Vec2 a = WorldToScreen({from.x, to.y}), b = WorldToScreen({to.x, from.y});
  const Rect r = RectOf(a.x, a.y, b.x, b.y);
  const Rect bounds =
      clip_ ? clipRect_ : Rect{0, 0, static_cast<float>(frame_.width), static_cast<float>(frame_.height)};
  if (!(r.width > 0) || !(r.height > 0) || !r.Overlaps(bounds)) return;
  const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  const float u0 = static_cast<float>(part.x) / w, u1 = static_cast<float>(part.x + part.width) / w;
  // A part's texels count from the bottom. In a texture 256 high, the lowest 64 rows run from v
  // 0.75 to 1.
  const float v0 = 1 - static_cast<float>(part.y + part.height) / h, v1 = 1 - static_cast<float>(part.y) / h;
  KeepTexture(texture);
  BeginTriangles(texture.get(), texture->filterMode, true);
  PushQuad(a.x, a.y, b.x, b.y, c, {u0, v0, u1 - u0, v1 - v0});
  DrawCommand& command = list_->commands.back();
  command.part = part;
  if (standIn && !standIn->empty()) {
    KeepTexture(standIn);
    command.standIn = standIn.get();
    command.standInShift = standInShift;
  }
  if (coarser && !coarser->empty()) {
    KeepTexture(coarser);
    command.coarser = coarser.get();
  }
  EndTriangles();
}

}  // namespace tesserae
