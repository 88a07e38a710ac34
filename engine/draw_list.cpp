/*
 * Turns the active scene into a frame of draw lists holding vertices, indices, text runs and the
 * commands that span them. Build collects cameras, world items and canvases from the object tree,
 * sorts each group, then draws the camera passes and after them the canvases. BeginList picks the
 * list that the primitives append to, and they join the last command when its state matches. The
 * frame and its buffers are reused, so what Build returns holds only until the next Build.
 */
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
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

using namespace draw_list_parts;

// Clearing keeps the buffers' capacity for the next frame. A new DrawList field must be reset here
// too, or a reused list carries over its old value.
void DrawList::Reset() {
  signature = 0;
  textures.clear();
  camera = nullptr;
  canvas = nullptr;
  clear = false;
  clearColor = {};
  vertices.clear();
  indices.clear();
  texts.clear();
  textBytes.clear();
  commands.clear();
}

DrawListBuilder::DrawListBuilder() = default;
DrawListBuilder::~DrawListBuilder() = default;

const DrawFrame& DrawListBuilder::Build(World& world) {
  world_ = &world;
  ++buildCount_;
  stats_ = {};
  frame_.width = world.screen.width;
  frame_.height = world.screen.height;
  // Cleared together with keptTextures_, which mirrors it for lookup; clearing just one would
  // leave textures out of the frame or list them twice.
  frame_.textures.clear();
  keptTextures_.clear();
  listCount_ = 0;
  list_ = nullptr;
  cameras_.clear();
  worldItems_.clear();
  canvases_.clear();

  for (GameObject* root : world.roots()) CollectObject(root);
  // Stable sorts keep tree order among equals: items A, B, C with orders 1, 0, 1 come out as B, A,
  // C.
  std::stable_sort(cameras_.begin(), cameras_.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  std::stable_sort(worldItems_.begin(), worldItems_.end(),
                   [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
  std::stable_sort(canvases_.begin(), canvases_.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

  for (const Camera* camera : cameras_) DrawCameraPass(*camera);
  for (const Canvas* canvas : canvases_) DrawCanvas(*canvas);

  // Drops lists left from a longer frame: after five lists last time and three now, the last two
  // go. Clearing list_ then makes a late AddQuad or AddText do nothing.
  frame_.lists.resize(listCount_);
  list_ = nullptr;
  EvictGrids();
  return frame_;
}

size_t DrawListBuilder::MemoryBytes() const {
  // Counts capacity, since cleared buffers still hold their memory. sizeof does not evaluate v[0],
  // so an empty vector is fine.
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  size_t n = bytes(frame_.lists) + bytes(visibleQuads_) + bytes(gridCentres_) + bytes(gridCells_) + bytes(gridFill_);
  for (const DrawList& l : frame_.lists)
    n += bytes(l.vertices) + bytes(l.indices) + bytes(l.texts) + l.textBytes.capacity() + bytes(l.commands);
  for (const auto& [mesh, g] : grids_) n += bytes(g->cellStart) + bytes(g->cellQuads) + bytes(g->visible);
  return n;
}

void DrawListBuilder::CollectObject(GameObject* object) {
  // Returning here skips the children as well. A disabled component, by contrast, is skipped
  // alone, and its object's children are still visited.
  if (!object->activeInHierarchy() || object->destroyed()) return;
  for (const auto& owned : object->components()) {
    Component* c = owned.get();
    if (c->destroyed() || !c->enabled()) continue;
    if (auto* camera = dynamic_cast<Camera*>(c)) {
      cameras_.push_back(camera);
    } else if (auto* mesh = dynamic_cast<MeshRenderer*>(c)) {
      worldItems_.push_back({mesh->sortingOrder, WorldItem::Kind::Mesh, c, nullptr});
    } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(c)) {
      worldItems_.push_back({sprite->sortingOrder, WorldItem::Kind::Sprite, c, nullptr});
    } else if (auto* text = dynamic_cast<TextMesh*>(c)) {
      worldItems_.push_back({text->sortingOrder, WorldItem::Kind::TextMesh, c, nullptr});
    } else if (auto* canvas = dynamic_cast<Canvas*>(c)) {
      canvases_.push_back(canvas);
    }
    // A renderer can be a draw source too; a draw source is never one of the above.
    if (auto* source = dynamic_cast<IDrawSource*>(c))
      worldItems_.push_back({source->DrawSortingOrder(), WorldItem::Kind::Source, c, source});
  }
  for (Transform* child : object->transform().children()) CollectObject(child->gameObject);
}

DrawList& DrawListBuilder::BeginList() {
  if (listCount_ < frame_.lists.size())
    frame_.lists[listCount_].Reset();
  else
    frame_.lists.emplace_back();
  // Growing the vector may move earlier lists, so a DrawList reference must not be kept across
  // another BeginList.
  list_ = &frame_.lists[listCount_++];
  return *list_;
}

uint32_t DrawListBuilder::BeginTriangles(const Texture* texture, FilterMode filter, bool own) {
  auto& commands = list_->commands;
  // Only the last command can be extended, which preserves paint order. Filter matters only with a
  // texture, and clipRect only while clipping. `own` bars joining an earlier command, but a later
  // call may still join this one unless its `part` is set.
  bool extend = !own && !commands.empty() && commands.back().type == DrawCommand::Type::Triangles &&
                commands.back().part.empty() && commands.back().texture == texture &&
                (!texture || commands.back().filter == filter) && commands.back().clip == clip_ &&
                (!clip_ || commands.back().clipRect == clipRect_);
  if (!extend) {
    DrawCommand c;
    c.type = DrawCommand::Type::Triangles;
    c.texture = texture;
    c.filter = filter;
    c.clip = clip_;
    c.clipRect = clipRect_;
    c.first = static_cast<uint32_t>(list_->indices.size());
    commands.push_back(c);
  }
  return static_cast<uint32_t>(list_->vertices.size());
}

void DrawListBuilder::EndTriangles() {
  DrawCommand& c = list_->commands.back();
  // Recounted from `first`, so a joined command covers both batches: 6 indices after one quad, 12
  // after two. No other command may be added between BeginTriangles and this call.
  c.count = static_cast<uint32_t>(list_->indices.size()) - c.first;
  if (c.count == 0) list_->commands.pop_back();  // nothing was in view after all
}

void DrawListBuilder::KeepTexture(const std::shared_ptr<Texture>& texture) {
  if (!texture) return;
  // Commands are given bare texture pointers; these shared ones keep the textures alive, once per
  // frame and once per list.
  if (keptTextures_.insert(texture.get()).second) frame_.textures.push_back(texture);
  if (list_ && std::find(list_->textures.begin(), list_->textures.end(), texture) == list_->textures.end())
    list_->textures.push_back(texture);
}

void DrawListBuilder::SetCamera(const Camera& camera, int width, int height) {
  // World y points up and screen y down, hence the negative scaleY_. For an 800 by 600 target and
  // a view from (-4, -3) sized 8 by 6, the scales are 100 and -100 and the offsets 400 and 300, so
  // world y 3 maps to row 0.
  Rect view = camera.ViewRect();
  scaleX_ = view.width != 0 ? width / view.width : 0;
  offsetX_ = -view.x * scaleX_;
  float sy = view.height != 0 ? height / view.height : 0;
  scaleY_ = -sy;
  offsetY_ = view.yMax() * sy;
}

// ---------------------------------------------------------------- primitives

void DrawListBuilder::AddQuad(Rect r, Color color, const std::shared_ptr<Texture>& texture, Rect uv) {
  // Written as !(x > 0) so that a NaN size is rejected along with zero and negative ones.
  if (!list_ || !(r.width > 0) || !(r.height > 0)) return;
  Color32 c = ToColor32(color);
  if (c.a == 0) return;
  const Rect bounds =
      clip_ ? clipRect_ : Rect{0, 0, static_cast<float>(frame_.width), static_cast<float>(frame_.height)};
  // A quad partly in view is kept whole, not trimmed. Testing before KeepTexture means an unseen
  // quad does not hold its texture.
  if (!r.Overlaps(bounds)) return;
  // A missing or empty texture still draws, as a plain coloured quad.
  const Texture* tex = texture && !texture->empty() ? texture.get() : nullptr;
  if (tex) KeepTexture(texture);
  BeginTriangles(tex, tex ? tex->filterMode : FilterMode::Point);
  PushQuad(r.x, r.y, r.xMax(), r.yMax(), c, uv);
  EndTriangles();
}

void DrawListBuilder::PushQuad(float x0, float y0, float x1, float y1, Color32 c, Rect uv) {
  auto& vs = list_->vertices;
  // Indices count from the start of the list, not of the command. With base 4 the triangles are 4,
  // 7, 5 and 7, 6, 5, sharing a diagonal and winding the same way.
  const int32_t base = static_cast<int32_t>(vs.size());
  vs.push_back({{x0, y1}, c, {uv.x, uv.yMax()}});
  vs.push_back({{x0, y0}, c, {uv.x, uv.y}});
  vs.push_back({{x1, y0}, c, {uv.xMax(), uv.y}});
  vs.push_back({{x1, y1}, c, {uv.xMax(), uv.yMax()}});
  list_->indices.insert(list_->indices.end(), {base, base + 3, base + 1, base + 3, base + 2, base + 1});
  ++stats_.quadsDrawn;
}

void DrawListBuilder::AddText(std::string_view text, Vec2 position, float pixelSize, Color color, Vec2 pivot,
                              Color outline) {
  if (!list_ || text.empty() || !(pixelSize > 0) || text.size() > std::numeric_limits<uint32_t>::max()) return;
  Color32 c = ToColor32(color);
  if (c.a == 0) return;
  // Only the height is known here; a line whose box misses the screen is left out.
  const float top = position.y - pivot.y * pixelSize * 1.5f, bottom = top + pixelSize * 1.5f;
  // With pixelSize 20, pivot.y 0.5 and y -20, the box runs from -35 to -5 and is dropped on an
  // unclipped screen. Text off to the side is still recorded.
  const float limitTop = clip_ ? clipRect_.y : 0;
  const float limitBottom = clip_ ? clipRect_.yMax() : static_cast<float>(frame_.height);
  if (bottom < limitTop || top > limitBottom) return;
  auto& commands = list_->commands;
  bool extend = !commands.empty() && commands.back().type == DrawCommand::Type::Text && commands.back().clip == clip_ &&
                (!clip_ || commands.back().clipRect == clipRect_);
  if (!extend) {
    DrawCommand cmd;
    cmd.type = DrawCommand::Type::Text;
    cmd.clip = clip_;
    cmd.clipRect = clipRect_;
    cmd.first = static_cast<uint32_t>(list_->texts.size());
    commands.push_back(cmd);
  }
  DrawTextRun run;
  // An offset survives textBytes reallocating as it grows, where a pointer would not. "Hi" then
  // "Win" get offsets 0 and 2.
  run.textOffset = static_cast<uint32_t>(list_->textBytes.size());
  run.textLength = static_cast<uint32_t>(text.size());
  run.position = position;
  run.pivot = pivot;
  run.pixelSize = pixelSize;
  run.color = c;
  run.outline = ToColor32(outline);
  list_->textBytes.append(text);
  list_->texts.push_back(run);
  ++commands.back().count;
  ++stats_.textRuns;
}

}  // namespace tesserae
