// The canvases' pass: images (simple, sliced, filled), texts and the clipping of
// scroll views.
#include "engine/draw_list.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "engine/draw_list_parts.h"
#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

using namespace draw_list_parts;

// ---------------------------------------------------------------- canvases

void DrawListBuilder::DrawCanvas(const Canvas& canvas) {
  // A canvas list is rebuilt on each call, with no signature test as in DrawCameraPass. The clip
  // flag and the recorded viewports are builder members, so both are reset here before the walk; a
  // viewport left from another canvas would otherwise still be compared with this one's objects.
  BeginList();
  list_->canvas = &canvas;
  clip_ = false;
  clipViewports_.clear();
  DrawCanvasObject(canvas.gameObject(), canvas);
}

// Walks the subtree depth first and draws an object before its children, so children land on top
// of their parents and later siblings on top of earlier ones. The clip in clip_ and clipRect_
// applies to the object and everything below it, and is put back on the way out.
void DrawListBuilder::DrawCanvasObject(GameObject* object, const Canvas& canvas) {
  if (!object->activeInHierarchy() || object->destroyed()) return;
  const bool savedClip = clip_;
  const Rect savedRect = clipRect_;
  const float screenH = static_cast<float>(frame_.height);

  for (const auto& owned : object->components()) {
    Component* c = owned.get();
    if (c->destroyed()) continue;
    // A nested canvas draws its subtree in a list of its own (or not at all when off).
    if (dynamic_cast<Canvas*>(c) && c != &canvas) return;
    // The viewport is recorded when the walk reaches the scroll view's own object, and compared
    // below as each object is visited. It therefore takes effect if it is this object or one
    // visited later, such as a descendant.
    if (auto* scroll = dynamic_cast<ScrollRect*>(c); scroll && scroll->enabled()) {
      const Transform& viewport = scroll->viewRect();
      clipViewports_.push_back({&viewport, viewport.WorldRect()});
    }
  }
  for (const auto& [viewport, worldRect] : clipViewports_) {
    if (viewport != &object->transform()) continue;
    // World rects on a canvas are y up and the list is y down, so the top edge becomes screenH -
    // yMax. On a screen 1080 high, a viewport from y 200 to 500 starts at screen y 580 and is 300
    // high.
    Rect r{worldRect.x, screenH - worldRect.yMax(), worldRect.width, worldRect.height};
    // Nested viewports narrow the clip and never widen it: an inner one shows the part it shares
    // with the outer one.
    clipRect_ = clip_ ? Intersect(clipRect_, r) : r;
    clip_ = true;
  }
  // Intersect returns zero width or height when two viewports do not meet. Nothing below could
  // show then, so the whole subtree is skipped.
  if (!clip_ || (clipRect_.width > 0 && clipRect_.height > 0)) {
    for (const auto& owned : object->components()) {
      Component* c = owned.get();
      if (c->destroyed() || !c->enabled()) continue;
      if (auto* image = dynamic_cast<Image*>(c))
        DrawImage(*image);
      else if (auto* text = dynamic_cast<Text*>(c))
        DrawUIText(*text);
    }
    for (Transform* child : object->transform().children()) DrawCanvasObject(child->gameObject, canvas);
  }
  // Siblings of a viewport must not inherit its clip. The returns near the top come before either
  // value is changed, so they need no restoring.
  clip_ = savedClip;
  clipRect_ = savedRect;
}

void DrawListBuilder::DrawImage(const Image& image) {
  const Color color = image.DrawColor();
  // The test uses the byte the vertex would get, not the float: an alpha of 0.001 rounds to 0 and
  // is skipped as well.
  if (ToByte(color.a) == 0) return;
  const Rect world = image.DrawingRect();
  // Written as a negated comparison so that a NaN size is rejected along with zero and negative
  // ones. The radial fill below divides by both sizes.
  if (!(world.width > 0) || !(world.height > 0)) return;
  const float screenH = static_cast<float>(frame_.height);
  std::shared_ptr<Texture> texture;
  Rect uv{0, 0, 1, 1};
  if (image.sprite && image.sprite->texture && !image.sprite->texture->empty()) {
    texture = image.sprite->texture;
    const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    const Rect& sr = image.sprite->rect;
    // Sprite rects count texels from the bottom, v from the top. In a texture 64 high, a sprite at
    // y 16 with height 16 ends at 32, so v starts at 1 - 32/64 = 0.5 and spans 0.25.
    uv = {sr.x / tw, 1 - sr.yMax() / th, sr.width / tw, sr.height / th};
  }
  Rect r{world.x, screenH - world.yMax(), world.width, world.height};
  if (image.type == Image::Type::Sliced && texture && !image.sprite->border.empty()) {
    DrawSliced(r, color, texture, uv, image.sprite->border, image.borderScale);
    return;
  }
  if (image.type == Image::Type::Filled) {
    const float a = image.ClampedFillAmount();
    if (a <= 0) return;
    switch (image.fillMethod) {
      case Image::FillMethod::Horizontal:
        if (image.fillOrigin == 1) {  // from the right
          // The start moves by the hidden share before the width shrinks, since both use the full
          // width. At 200 wide and a fill of 0.25, x moves by 150 and 50 remain; uv changes in
          // step, so the picture is uncovered, not squeezed.
          r.x += r.width * (1 - a);
          uv.x += uv.width * (1 - a);
        }
        r.width *= a;
        uv.width *= a;
        break;
      case Image::FillMethod::Vertical:
        if (image.fillOrigin != 1) {  // from the bottom: keep the lower part
          r.y += r.height * (1 - a);
          uv.y += uv.height * (1 - a);
        }
        r.height *= a;
        uv.height *= a;
        break;
      default: {
        // A full radial fill is the plain quad, drawn by AddQuad after the switch.
        if (a >= 1) break;
        // A fan from the centre (360), an edge's midpoint (180) or a corner (90),
        // worked out in y-up canvas space; origins 0 bottom, 1 right, 2 top, 3 left
        // (for 90: the corners bottom-left, bottom-right, top-right, top-left).
        const int origin = std::clamp(image.fillOrigin, 0, 3);
        const float pi = std::numbers::pi_v<float>;
        const float edgeAngle[4] = {-pi / 2, 0, pi / 2, pi};  // from the centre towards the edge
        Vec2 centre = world.center();
        float start = 0, sweep = 2 * pi;
        // Angles grow anticlockwise in y-up space, so a clockwise sweep runs with a negative sign.
        // Sweep offsets themselves stay positive.
        const float dir = image.fillClockwise ? -1.0f : 1.0f;
        if (image.fillMethod == Image::FillMethod::Radial360) {
          start = edgeAngle[origin];
        } else if (image.fillMethod == Image::FillMethod::Radial180) {
          const Vec2 mids[4] = {{world.center().x, world.y},
                                {world.xMax(), world.center().y},
                                {world.center().x, world.yMax()},
                                {world.x, world.center().y}};
          centre = mids[origin];
          const float inward = edgeAngle[origin] + pi;
          // The half turn is centred on the inward direction. For the bottom edge, inward is pi/2;
          // clockwise starts at pi, pointing left, and passes over the top to end at 0, pointing
          // right.
          start = inward - dir * pi / 2;
          sweep = pi;
        } else {
          const Vec2 corners[4] = {
              {world.x, world.y}, {world.xMax(), world.y}, {world.xMax(), world.yMax()}, {world.x, world.yMax()}};
          centre = corners[origin];
          const float diagonal[4] = {pi / 4, 3 * pi / 4, -3 * pi / 4, -pi / 4};
          start = diagonal[origin] - dir * pi / 4;
          sweep = pi / 2;
        }
        const float total = sweep * a;
        // Follows a ray from the centre to the nearest side of the rect. Near-zero components are
        // ignored: with the centre on an edge and the ray running along it, a tiny rounding error
        // in the sine would otherwise hit that same edge at distance 0 and collapse the point onto
        // the centre.
        auto boundary = [&](float angle) {
          const float dx = std::cos(angle), dy = std::sin(angle);
          float t = std::numeric_limits<float>::max();
          if (dx > 1e-6f) t = std::min(t, (world.xMax() - centre.x) / dx);
          if (dx < -1e-6f) t = std::min(t, (world.x - centre.x) / dx);
          if (dy > 1e-6f) t = std::min(t, (world.yMax() - centre.y) / dy);
          if (dy < -1e-6f) t = std::min(t, (world.y - centre.y) / dy);
          if (t == std::numeric_limits<float>::max()) t = 0;
          return Vec2{centre.x + dx * t, centre.y + dy * t};
        };
        // Sweep offsets of the fan's points: the ends and every corner between them.
        std::vector<float> stops{0, total};
        const Vec2 corners[4] = {
            {world.x, world.y}, {world.xMax(), world.y}, {world.xMax(), world.yMax()}, {world.x, world.yMax()}};
        for (const Vec2& k : corners) {
          // In a 90 degree fill one corner is the centre itself and has no direction.
          if (Vec2::Distance(k, centre) < 1e-4f) continue;
          float ang = std::atan2(k.y - centre.y, k.x - centre.x);
          // Turns the corner's angle into a distance along the sweep, in 0 to 2 pi. For a
          // clockwise 360 fill from the top of a square at 0.5, the corners lie at pi/4, 3pi/4,
          // 5pi/4 and 7pi/4; the first two fall inside the total of pi, giving four stops and
          // three triangles.
          float off = std::fmod(dir * (ang - start), 2 * pi);
          if (off < 0) off += 2 * pi;
          if (off > 0 && off < total) stops.push_back(off);
        }
        std::sort(stops.begin(), stops.end());
        if (texture) KeepTexture(texture);
        const Texture* tex = texture.get();
        const Color32 c = ToColor32(color);
        auto toVertex = [&](Vec2 q) {
          const float u = uv.x + (q.x - world.x) / world.width * uv.width;
          const float v = uv.y + (world.yMax() - q.y) / world.height * uv.height;
          return DrawVertex{{q.x, screenH - q.y}, c, {u, v}};
        };
        // The centre takes index base and the rim points follow from base + 1 in sweep order,
        // which the triangle loop below relies on.
        const int32_t base = static_cast<int32_t>(BeginTriangles(tex, tex ? tex->filterMode : FilterMode::Point));
        list_->vertices.push_back(toVertex(centre));
        for (float off : stops) list_->vertices.push_back(toVertex(boundary(start + dir * off)));
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
          const int32_t k = base + 1 + static_cast<int32_t>(i);
          list_->indices.insert(list_->indices.end(), {base, k, k + 1});
        }
        ++stats_.quadsDrawn;
        EndTriangles();
        return;
      }
    }
  }
  AddQuad(r, color, texture, uv);
}

void DrawListBuilder::DrawSliced(Rect r, Color color, const std::shared_ptr<Texture>& texture, Rect uv,
                                 const SpriteBorder& border, float scale) {
  // Screen rows and texture rows both run downwards here: top first.
  const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  float left = border.left * scale, right = border.right * scale;
  float top = border.top * scale, bottom = border.bottom * scale;
  // Borders too big for the rect shrink together, keeping their proportion. Two of 30 in a width
  // of 40 are scaled by 2/3 to 20 each, leaving the middle column empty.
  if (left + right > r.width) {
    const float k = r.width / (left + right);
    left *= k;
    right *= k;
  }
  if (top + bottom > r.height) {
    const float k = r.height / (top + bottom);
    top *= k;
    bottom *= k;
  }
  // Whole pixels: crisp corners, and no seam where two of the nine meet.
  const float xs[4] = {std::round(r.x), std::round(r.x + left), std::round(r.xMax() - right), std::round(r.xMax())};
  const float ys[4] = {std::round(r.y), std::round(r.y + top), std::round(r.yMax() - bottom), std::round(r.yMax())};
  // The texture cuts use the unscaled border in texels, so a shrunk or scaled border still shows
  // the whole corner of the sprite.
  const float us[4] = {uv.x, uv.x + border.left / tw, uv.xMax() - border.right / tw, uv.xMax()};
  const float vs[4] = {uv.y, uv.y + border.top / th, uv.yMax() - border.bottom / th, uv.yMax()};
  const Rect bounds =
      clip_ ? clipRect_ : Rect{0, 0, static_cast<float>(frame_.width), static_cast<float>(frame_.height)};
  if (!r.Overlaps(bounds)) return;
  // One batch of a 4 × 4 grid of corners: a quad's cost for nine.
  KeepTexture(texture);
  const Color32 c = ToColor32(color);
  const int32_t base = static_cast<int32_t>(BeginTriangles(texture.get(), texture->filterMode));
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) list_->vertices.push_back({{xs[i], ys[j]}, c, {us[i], vs[j]}});
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // k is the cell's top-left corner, k + 1 its top-right, and k + 4 and k + 5 the two below,
      // as a row holds four vertices.
      const int32_t k = base + j * 4 + i;
      list_->indices.insert(list_->indices.end(), {k + 4, k + 5, k, k + 5, k + 1, k});
    }
  ++stats_.quadsDrawn;
  EndTriangles();
}

void DrawListBuilder::DrawUIText(const Text& text) {
  if (text.text.empty()) return;
  Color color = text.color;
  color.a *= text.GroupAlpha();
  if (ToByte(color.a) == 0) return;
  const Transform& t = text.transform();
  const Rect r = t.WorldRect();
  const float scale = std::fabs(t.lossyScale().y);
  const Text::Fitted& fitted = text.Fit();
  const float pixelSize = fitted.fontSize * scale;
  const float lineHeight = text.LineHeightAt(fitted.fontSize) * scale;
  if (!(pixelSize > 0)) return;
  // Alignment counts row by row in threes: 5 gives column 2 and row 1, the right of the middle
  // row.
  const int column = static_cast<int>(text.alignment) % 3;  // left, centre, right
  const int row = static_cast<int>(text.alignment) / 3;     // upper, middle, lower
  const float fraction[3] = {0, 0.5f, 1};
  const float x = r.x + r.width * fraction[column];
  const float block = static_cast<float>(fitted.lines.size()) * lineHeight;
  const float top = row == 0 ? r.yMax() : (row == 1 ? r.center().y + block / 2 : r.y + block);  // y up
  const float screenH = static_cast<float>(frame_.height);
  for (size_t i = 0; i < fitted.lines.size(); ++i) {
    const std::string& line = fitted.lines[i];
    // Lines step down from the block's top in y-up space. Two lines of 20 centred on y 130 have
    // their top at 150 and centres at 140 and 120. An empty line adds no run but keeps its place.
    const float centreY = top - (static_cast<float>(i) + 0.5f) * lineHeight;
    // The pivot repeats the column's fraction, so a right-aligned line ends at x and a centred one
    // straddles it, without its width being known here.
    if (!line.empty()) AddText(line, {x, screenH - centreY}, pixelSize, color, {fraction[column], 0.5f});
  }
}

}  // namespace tesserae
