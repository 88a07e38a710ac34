// One frame's drawing, built from a world for a backend: a draw list a camera pass,
// cameras in ascending depth, then a draw list a screen-space canvas, canvases in
// ascending sorting order. The backend draws the lists in order and the commands of a
// list in order; it never looks at the scene.
//
// A camera pass (one for each active, enabled camera: a camera kept only for its
// screen-to-world conversions, like the board's fixed one, is disabled so that it
// draws nothing) draws every active, enabled world renderer (MeshRenderer,
// SpriteRenderer, TextMesh) and IDrawSource whose bounds overlap the view, in
// ascending sorting order (ties keep hierarchy order). A mesh made of quads (4
// vertices and 6 indices a quad, each quad's indices inside its own 4 vertices) is
// culled quad by quad through a grid cached per mesh geometry, so a frame costs what
// is on screen, not what is in the mesh. Other meshes are culled triangle by triangle.
// A quad whose four vertices are fully transparent is left out. A vertex alpha in
// (0, material.minVisibleAlpha) is drawn at material.faintAlpha. A TextMesh is centred
// on its object, its em characterSize × fontSize / 100 world units (times the scale).
//
// A canvas draws its Images and Texts in hierarchy order (parents first), each at its
// world rect, which is in screen pixels on a scaled canvas. A nested canvas is drawn
// as a canvas of its own. Content under a ScrollRect's viewport is clipped to it.
//
// Units: every vertex and text position is in screen pixels with the origin at the
// TOP-left, y down, as 2D backends want them. Texture coordinates have v = 0 at the
// texture's top row (textures store the bottom row first; a backend uploads them
// flipped).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/math.h"
#include "engine/texture.h"

namespace tesserae {

class Camera;
class Canvas;
class Component;
class GameObject;
class Graphic;
class IDrawSource;
class Image;
struct Material;
class Mesh;
class MeshRenderer;
class SpriteRenderer;
struct SpriteBorder;
class Text;
class TextMesh;
class World;

// The usual 2D backend vertex, 20 bytes: position, four-byte colour, texture
// coordinate. A backend with the same layout takes the array as it is.
struct DrawVertex {
  Vec2 position;
  Color32 color;
  Vec2 uv;
};

// A single line of text. The backend measures it with its font and places the run's
// box (advance width × the font's line height at pixelSize) so that the box's point
// `pivot` (0, 0 its top-left, 1, 1 its bottom-right) sits at `position`.
struct DrawTextRun {
  uint32_t textOffset = 0;  // UTF-8 bytes in DrawList::textBytes
  uint32_t textLength = 0;
  Vec2 position;
  Vec2 pivot{0.5f, 0.5f};
  float pixelSize = 0;  // em size, screen pixels
  Color32 color;
  Color32 outline{0, 0, 0, 0};  // drawn round the glyphs first; alpha 0: none
};

struct DrawCommand {
  enum class Type : uint8_t { Triangles, Text };
  Type type = Type::Triangles;
  // Triangles: the texture sampled, or null for vertex colours only. Kept alive by
  // DrawFrame::textures until the next build.
  const Texture* texture = nullptr;
  FilterMode filter = FilterMode::Point;
  bool clip = false;
  Rect clipRect;  // screen pixels, origin top-left; only when `clip`
  // Triangles: a range of DrawList::indices. Text: a range of DrawList::texts.
  uint32_t first = 0;
  uint32_t count = 0;
  // Triangles of one tile of a big texture (AddWorldTile): only this part of it (texels,
  // y up) is sampled, so a backend may hold that part alone; uv still name the whole
  // texture. Empty: the whole texture.
  Texture::Region part;
  // With a part: the same picture at a coarser level, a texel of it 2^standInShift
  // texels of `texture` a side, for a backend to draw while it has not sent the part.
  const Texture* standIn = nullptr;
  int standInShift = 0;
  // With a part, when the level above `texture` is tiled too: that level (a texel of it
  // two of `texture`'s a side), whose tile over this one, if the backend holds it,
  // stands in before `standIn` does.
  const Texture* coarser = nullptr;
};

struct DrawList {
  const Camera* camera = nullptr;  // the pass's camera; null for a canvas
  const Canvas* canvas = nullptr;  // the canvas; null for a camera pass
  bool clear = false;              // clear the whole screen to clearColor first
  Color clearColor;
  std::vector<DrawVertex> vertices;
  std::vector<int32_t> indices;  // into vertices
  std::vector<DrawTextRun> texts;
  std::string textBytes;
  std::vector<DrawCommand> commands;
  // What the list was built from (camera passes only; 0 for canvases and passes with
  // something that cannot say): the same signature next frame reuses the list.
  uint64_t signature = 0;
  std::vector<std::shared_ptr<Texture>> textures;  // the textures its commands sample

  std::string_view TextOf(const DrawTextRun& run) const {
    return std::string_view(textBytes).substr(run.textOffset, run.textLength);
  }
  // Empties the list but keeps its memory for the next frame.
  void Reset();
};

struct DrawFrame {
  int width = 0;  // screen pixels
  int height = 0;
  std::vector<DrawList> lists;
  std::vector<std::shared_ptr<Texture>> textures;
};

class DrawListBuilder {
 public:
  DrawListBuilder();
  ~DrawListBuilder();
  DrawListBuilder(const DrawListBuilder&) = delete;
  DrawListBuilder& operator=(const DrawListBuilder&) = delete;

  // Builds this frame's lists for the world's screen. The result stays valid until
  // the next Build. Keep one builder per backend: it caches each mesh's culling grid
  // (about 4 bytes a quad, rebuilt when the mesh's geometry changes) and reuses its
  // lists' memory.
  const DrawFrame& Build(World& world);
  const DrawFrame& frame() const { return frame_; }
  // Memory the builder holds: its lists and its culling grids, in bytes.
  size_t MemoryBytes() const;

  // What the last Build did, for tests and benchmarks.
  struct Stats {
    size_t quadsConsidered = 0;  // quads whose bounds were tested
    size_t quadsDrawn = 0;       // quads that went into a list (world and canvas)
    size_t textRuns = 0;
    size_t meshGridsBuilt = 0;  // culling grids (re)built during this Build
    size_t listsReused = 0;     // camera passes whose list was kept from the last Build
  };
  const Stats& stats() const { return stats_; }

  // ---- For IDrawSource::AppendDraw: valid during a camera pass.
  // World units to screen pixels (origin top-left) for the pass's camera.
  Vec2 WorldToScreen(Vec2 world) const { return {world.x * scaleX_ + offsetX_, world.y * scaleY_ + offsetY_}; }
  // Screen pixels a world unit, vertically.
  float PixelsPerUnit() const { return -scaleY_; }
  // One line of text at a world position; `worldHeight` is its em size in world units.
  void AddWorldText(std::string_view text, Vec2 worldPosition, float worldHeight, Color color,
                    Vec2 pivot = {0.5f, 0.5f}, Color outline = Color::Clear());
  // A quad at a world rect; with a texture, `uv` as for AddQuad.
  void AddWorldQuad(Rect worldRect, Color color, const std::shared_ptr<Texture>& texture = nullptr,
                    Rect uv = {0, 0, 1, 1});
  // Texels `part` of `texture` (y up) as a command of its own between world corners
  // `from` (bottom-left) and `to`, with its stand-ins (see DrawCommand::part). Tiles
  // that share an edge pass the same world coordinate for it and meet exactly.
  void AddWorldTile(Vec2 from, Vec2 to, Color color, const std::shared_ptr<Texture>& texture, Texture::Region part,
                    const std::shared_ptr<Texture>& standIn, int standInShift,
                    const std::shared_ptr<Texture>& coarser = nullptr);

  // ---- Screen-space primitives on the current list (screen pixels, origin top-left).
  // `uv` is the texture's sub-rectangle with v = 0 at the top.
  void AddQuad(Rect screenRect, Color color, const std::shared_ptr<Texture>& texture = nullptr, Rect uv = {0, 0, 1, 1});
  void AddText(std::string_view text, Vec2 screenPosition, float pixelSize, Color color, Vec2 pivot = {0.5f, 0.5f},
               Color outline = Color::Clear());

 private:
  struct QuadGrid;
  struct WorldItem;

  DrawList& BeginList();
  // Opens (or extends) a triangles command and returns the first new vertex's index.
  uint32_t BeginTriangles(const Texture* texture, FilterMode filter, bool own = false);
  // A quad's vertices (screen x0 to x1 with u0 to u1, y0 to y1 with v0 to v1) and indices.
  void PushQuad(float x0, float y0, float x1, float y1, Color32 c, Rect uv);
  void EndTriangles();
  void KeepTexture(const std::shared_ptr<Texture>& texture);
  void SetCamera(const Camera& camera, int width, int height);
  void CollectObject(GameObject* object);
  void DrawCameraPass(const Camera& camera);
  // What a camera pass would be built from; 0 when some item cannot say.
  uint64_t PassSignature(const Camera& camera, Rect view) const;
  void DrawMesh(const MeshRenderer& renderer, Rect view);
  void DrawSprite(const SpriteRenderer& renderer, Rect view);
  void DrawTextMesh(const TextMesh& text, Rect view);
  void DrawCanvas(const Canvas& canvas);
  void DrawCanvasObject(GameObject* object, const Canvas& canvas);
  void DrawImage(const Image& image);
  void DrawSliced(Rect r, Color color, const std::shared_ptr<Texture>& texture, Rect uv, const SpriteBorder& border,
                  float scale);
  void DrawUIText(const Text& text);
  QuadGrid& GridFor(const std::shared_ptr<Mesh>& mesh);
  void EvictGrids();

  World* world_ = nullptr;
  DrawFrame frame_;
  size_t listCount_ = 0;
  DrawList* list_ = nullptr;
  Stats stats_;
  std::unordered_set<const Texture*> keptTextures_;

  // Current camera: screen = world * scale + offset.
  float scaleX_ = 1, scaleY_ = -1, offsetX_ = 0, offsetY_ = 0;
  // Current clip (canvas passes).
  bool clip_ = false;
  Rect clipRect_;
  std::vector<std::pair<const void*, Rect>> clipViewports_;  // transforms that clip their subtree

  // Gathered once a build.
  std::vector<const Camera*> cameras_;
  std::vector<WorldItem> worldItems_;
  std::vector<const Canvas*> canvases_;

  std::unordered_map<const Mesh*, std::unique_ptr<QuadGrid>> grids_;
  std::vector<uint32_t> visibleQuads_;  // scratch of DrawMesh
  std::vector<Vec2> gridCentres_;       // scratch of GridFor
  std::vector<uint32_t> gridCells_, gridFill_;
  long buildCount_ = 0;
};

}  // namespace tesserae
