/*
 * Checks the lists that DrawListBuilder makes from a World: one per enabled camera in depth order,
 * then one per canvas in sorting order, each with vertices, indices, texts and batched commands in
 * screen pixels. Most tests place objects through the fixture's helpers, call Build and compare
 * the result with coordinates worked out by hand. Others read the builder's stats to see what was
 * culled, which culling grids were built and which lists were kept from the previous Build, so
 * they depend on the order of Build calls on one builder.
 */
#include "engine/draw_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/draw_source.h"
#include "engine/game_object.h"
#include "engine/mesh.h"
#include "engine/renderers.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {
namespace {

// `cols` × `rows` unit quads from (x0, y0), laid out as the board lays out a layer;
// quad q's colour encodes q in red and green so a drawn quad can be told apart.
std::shared_ptr<Mesh> GridMesh(int cols, int rows, float x0 = 0, float y0 = 0, float edge = 1) {
  std::vector<Vec3> v;
  std::vector<uint32_t> idx;
  std::vector<Color> c;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      // Quads are numbered along the rows from the bottom: with 3 columns, x 1 and y 2 give quad
      // 7.
      const uint32_t q = static_cast<uint32_t>(y * cols + x);
      const float l = x0 + x * edge, b = y0 + y * edge;
      // The corners go bottom-left, top-left, top-right, bottom-right, so corners 0 and 2 are
      // opposite. Tests rebuild a quad's rectangle from those two.
      v.insert(v.end(), {{l, b}, {l, b + edge}, {l + edge, b + edge}, {l + edge, b}});
      // The triangles are 0, 3, 1 and 3, 2, 1 within the quad; for quad 1 they become 4, 7, 5 and
      // 7, 6, 5.
      idx.insert(idx.end(), {4 * q, 4 * q + 3, 4 * q + 1, 4 * q + 3, 4 * q + 2, 4 * q + 1});
      // Two 8-bit channels are needed once ids pass 255: quad 1599 is stored as red 63 and green
      // 6, and 63 + 256 × 6 gives 1599 back.
      const Color id{(q % 256) / 255.0f, (q / 256) / 255.0f, 0, 1};
      c.insert(c.end(), {id, id, id, id});
    }
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(std::move(v));
  mesh->SetIndices(std::move(idx));
  mesh->SetColors(std::move(c));
  return mesh;
}

// The quads of a list's vertices, by the id GridMesh put in their colour.
std::vector<int> DrawnQuadIds(const DrawList& list) {
  std::vector<int> ids;
  // One vertex in four is enough because a quad's corners share a colour. This holds only for
  // lists made of whole quads that still carry GridMesh's colours. Writing the bound as i + 3
  // keeps an empty list from wrapping the unsigned size.
  for (size_t i = 0; i + 3 < list.vertices.size(); i += 4)
    ids.push_back(list.vertices[i].color.r + 256 * list.vertices[i].color.g);
  return ids;
}

// Records the view it was handed and how often it was asked to draw, so tests can tell a skipped
// source from one that drew. Its single text makes a Text command that is easy to find among the
// triangles.
class ProbeSource : public Component, public IDrawSource {
 public:
  int order = 0;
  Rect seenView;
  int calls = 0;
  int DrawSortingOrder() const override { return order; }
  void AppendDraw(DrawListBuilder& builder, const Camera&, Rect worldView) override {
    seenView = worldView;
    ++calls;
    builder.AddWorldText("7", {0.5f, 0.5f}, 0.5f, Color::Black());
  }
};

// A 200 × 100 screen and a camera at the origin of size 1: the view is x -2..2,
// y -1..1, 50 pixels a unit.
class DrawListTest : public ::testing::Test {
 protected:
  // Half the height is the size, 1, and half the width is 1 × 200 / 100 = 2. World (x, y)
  // therefore lands on pixel (100 + 50x, 50 - 50y), which is the source of the expected positions
  // in the world tests.
  DrawListTest() {
    w.screen.width = 200;
    w.screen.height = 100;
    camera = w.CreateObject("Camera")->AddComponent<Camera>();
    camera->orthographicSize = 1;
    camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
  }
  MeshRenderer* AddMesh(std::shared_ptr<Mesh> mesh, int order = 0, std::string name = "Layer") {
    auto* r = w.CreateObject(std::move(name))->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    // Each renderer gets a material of its own, and meshes without a texture still end up in one
    // batch.
    r->material = std::make_shared<Material>();
    r->sortingOrder = order;
    return r;
  }
  // A root canvas scaled 1:1 to the screen.
  GameObject* AddCanvas(int order = 0) {
    GameObject* root = w.CreateUIObject("Canvas");
    root->AddComponent<Canvas>()->sortingOrder = order;
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {200, 100};
    // Applied by hand so that the scale is already set in tests that call Build without stepping
    // the world.
    scaler->Apply();
    return root;
  }
  // A child placed by its top-left corner, in screen pixels from the top-left.
  GameObject* AddRect(GameObject* parent, std::string name, float x, float y, float width, float height) {
    GameObject* o = w.CreateUIObject(std::move(name), parent);
    Transform& t = o->transform();
    // With both anchors on one point the size delta is the size itself. The anchored position is
    // negated in y because transforms count upwards: (10, 20, 30, 40) covers pixels x 10..40 and y
    // 20..60.
    t.anchorMin = t.anchorMax = {0, 1};
    t.pivot = {0, 1};
    t.anchoredPosition = {x, -y};
    t.sizeDelta = {width, height};
    return o;
  }

  World w;
  Camera* camera;
  // Tests hold references into what Build returns, so they fetch the list again after each new
  // Build. Keeping the builder across calls is also what lets lists and culling grids be reused.
  DrawListBuilder builder;
};

TEST_F(DrawListTest, MeshVerticesAreScreenPixelsFromTheTopLeft) {
  // 3 × 3 unit quads over (0..3, 0..3): only (0, 0) and (1, 0) meet the view; (2, 0)
  // starts on its right edge and touches it without overlapping.
  AddMesh(GridMesh(3, 3));
  const DrawFrame& frame = builder.Build(w);
  ASSERT_EQ(frame.lists.size(), 1u);
  const DrawList& list = frame.lists[0];
  EXPECT_EQ(list.camera, camera);
  EXPECT_TRUE(list.clear);
  EXPECT_EQ(list.clearColor, camera->backgroundColor);
  EXPECT_EQ(DrawnQuadIds(list), (std::vector<int>{0, 1}));

  // Quad 0 is world (0, 0)..(1, 1): screen x 100..150, y 0..50 with y down, corners
  // in the mesh's order bottom-left, top-left, top-right, bottom-right.
  ASSERT_EQ(list.vertices.size(), 8u);
  const Vec2 expected[4] = {{100, 50}, {100, 0}, {150, 0}, {150, 50}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(list.vertices[k].position.x, expected[k].x) << k;
    EXPECT_FLOAT_EQ(list.vertices[k].position.y, expected[k].y) << k;
  }
  EXPECT_FLOAT_EQ(list.vertices[4].position.x, 150);  // quad 1 starts where quad 0 ends
  // The mesh's own triangles, renumbered into the list.
  EXPECT_EQ(list.indices, (std::vector<int32_t>{0, 3, 1, 3, 2, 1, 4, 7, 5, 7, 6, 5}));
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].type, DrawCommand::Type::Triangles);
  EXPECT_EQ(list.commands[0].texture, nullptr);
  // Two quads of six indices each.
  EXPECT_EQ(list.commands[0].count, 12u);
}

TEST_F(DrawListTest, ObjectPositionAndScaleMoveTheMesh) {
  MeshRenderer* r = AddMesh(GridMesh(1, 1));
  r->transform().SetPosition({-2, -1, 0});
  r->transform().SetLocalScale({0.5f, 2, 1});
  const DrawList& list = builder.Build(w).lists[0];
  ASSERT_EQ(list.vertices.size(), 4u);
  // World (-2, -1)..(-1.5, 1): the screen's left edge, full height.
  EXPECT_FLOAT_EQ(list.vertices[0].position.x, 0);
  EXPECT_FLOAT_EQ(list.vertices[0].position.y, 100);
  // The quad is 0.5 units wide after scaling, which is 25 pixels at 50 a unit.
  EXPECT_FLOAT_EQ(list.vertices[2].position.x, 25);
  EXPECT_FLOAT_EQ(list.vertices[2].position.y, 0);
}

TEST_F(DrawListTest, LargeMeshDrawsExactlyTheQuadsInViewInMeshOrder) {
  // 40 × 40 quads of 0.25 over (-5..5, -5..5): big enough for the culling grid.
  auto mesh = GridMesh(40, 40, -5, -5, 0.25f);
  AddMesh(mesh);
  struct Case {
    Vec3 camera;
    float size;
  };
  // The views range from covering the whole mesh (size 8 shows x -16..16) to missing it (camera at
  // x 20). The one of size 0.13 shows x 4.04..4.56 and y -0.08..0.18, which meets 3 columns and 2
  // rows, so 6 quads. The 1e30 cases put the view's edges far beyond what an integer cell index
  // can hold.
  const Case cases[] = {
      {{0, 0, 0}, 1},
      {{3.1f, -2.7f, 0}, 0.6f},
      {{-4.9f, 4.9f, 0}, 1},
      {{0, 0, 0}, 8},
      {{20, 0, 0}, 1},
      {{4.3f, 0.05f, 0}, 0.13f},
      // Far off, and everything at once.
      {{1e30f, 0, 0}, 1},
      {{0, 0, 0}, 1e30f},
  };
  for (const Case& c : cases) {
    camera->transform().SetPosition(c.camera);
    camera->orthographicSize = c.size;
    const Rect view = camera->ViewRect();
    std::vector<int> expected;
    // The reference answer tests all 1600 quads one by one against the same view rectangle.
    // Collecting them in rising order also checks that the culled result keeps mesh order, on
    // which overlapping quads depend.
    for (int q = 0; q < 1600; ++q) {
      const Vec3* v = &mesh->vertices()[4 * q];
      const Rect quad{v[0].x, v[0].y, v[2].x - v[0].x, v[2].y - v[0].y};
      if (quad.Overlaps(view)) expected.push_back(q);
    }
    const DrawList& list = builder.Build(w).lists[0];
    EXPECT_EQ(DrawnQuadIds(list), expected) << "camera " << c.camera.x << ", " << c.camera.y << " size " << c.size;
    // The 200 leaves room for neighbours that a coarse cell brings along. With 6 quads in view at
    // most 206 may be looked at, so a scan of all 1600 would fail.
    EXPECT_LE(builder.stats().quadsConsidered, expected.size() + 200) << "the grid looks at the view only";
  }
}

TEST_F(DrawListTest, CullingGridIsBuiltOncePerGeometryVersion) {
  auto mesh = GridMesh(20, 20);
  AddMesh(mesh);
  builder.Build(w);
  // The stats describe the latest Build only, which is why the count falls back to 0 below when
  // the grid is kept.
  EXPECT_EQ(builder.stats().meshGridsBuilt, 1u);
  camera->transform().SetPosition({5, 5, 0});
  mesh->SetColorRange(0, 4, Color::White());  // colours do not move quads
  builder.Build(w);
  EXPECT_EQ(builder.stats().meshGridsBuilt, 0u);
  // The camera at (5, 5) sees x 3..7 and y 4..6, which is 4 × 2 = 8 quads; edges that merely touch
  // do not count.
  EXPECT_EQ(builder.stats().quadsDrawn, DrawnQuadIds(builder.frame().lists[0]).size());

  // New geometry: the quads are now elsewhere, and the grid follows.
  auto moved = GridMesh(20, 20, 100, 100);
  mesh->SetVertices(moved->vertices());
  builder.Build(w);
  EXPECT_EQ(builder.stats().meshGridsBuilt, 1u);
  // The quads now span 100..120 on both axes, so a grid left over from the old positions would
  // still put 8 of them in this view.
  EXPECT_TRUE(builder.frame().lists[0].vertices.empty());
}

// A source that says what it draws by a version it is handed.
class VersionedSource : public Component, public IDrawSource {
 public:
  uint64_t version = 1;
  int calls = 0;
  int DrawSortingOrder() const override { return 0; }
  void AppendDraw(DrawListBuilder& builder, const Camera&, Rect) override {
    ++calls;
    builder.AddWorldQuad({0, 0, 1, 1}, Color::White());
  }
  // An unchanged non-zero version tells the builder that the last output still holds; 0 means the
  // source cannot tell, and rules out reuse.
  uint64_t DrawVersion(const DrawListBuilder&) const override { return version; }
};

TEST_F(DrawListTest, APassWhereNothingChangedKeepsItsListAndAnyChangeRebuildsIt) {
  auto mesh = GridMesh(3, 3);
  AddMesh(mesh);
  auto* source = w.CreateObject("Source")->AddComponent<VersionedSource>();
  builder.Build(w);
  // A copy, because the next Build may replace the frame that a reference would point into.
  const std::vector<DrawVertex> first = builder.frame().lists[0].vertices;
  EXPECT_EQ(builder.stats().listsReused, 0u);
  builder.Build(w);
  EXPECT_EQ(builder.stats().listsReused, 1u);
  // Reusing a list skips culling as well as drawing, so no quad is looked at and the source is not
  // called a second time.
  EXPECT_EQ(builder.stats().quadsConsidered, 0u);
  EXPECT_EQ(source->calls, 1);
  EXPECT_EQ(builder.frame().lists[0].vertices.size(), first.size());

  // Each of these makes the pass be built again, once.
  const std::vector<std::function<void()>> changes{
      [&] { mesh->SetColorRange(0, 4, Color::White()); },
      [&] { source->version = 2; },
      [&] {
        camera->transform().SetPosition({0.5f, 0, -10});
      },
      [&] { camera->orthographicSize = 2; },
      [&] { w.screen.width = 300; },
      [&] { camera->backgroundColor = Color::White(); },
  };
  // Two builds follow each change: the first must notice it, and the second must reuse again,
  // which shows that the change does not leave the pass marked as dirty for good.
  for (size_t i = 0; i < changes.size(); ++i) {
    changes[i]();
    builder.Build(w);
    EXPECT_EQ(builder.stats().listsReused, 0u) << "change " << i;
    builder.Build(w);
    EXPECT_EQ(builder.stats().listsReused, 1u) << "change " << i;
  }
  // A source that cannot say is drawn every frame.
  source->version = 0;
  builder.Build(w);
  // Nothing changes between these two builds, so the second would be reused if 0 were treated as
  // an ordinary version.
  builder.Build(w);
  EXPECT_EQ(builder.stats().listsReused, 0u);
}

TEST_F(DrawListTest, AKeptListKeepsItsTexturesAlive) {
  auto* source = w.CreateObject("Source")->AddComponent<VersionedSource>();
  (void)source;
  auto texture = Texture::Create(2, 2, {255, 0, 0, 255});
  auto* sprite = w.CreateObject("Sprite")->AddComponent<SpriteRenderer>();
  sprite->sprite = Sprite::Create(texture);
  builder.Build(w);
  builder.Build(w);
  ASSERT_EQ(builder.stats().listsReused, 1u);
  // Draw commands refer to textures by raw pointer, and the frame's `textures` holds the shared
  // ownership behind them. A reused list must bring its entries along, or its commands could
  // outlive what they point to.
  ASSERT_EQ(builder.frame().textures.size(), 1u);
  EXPECT_EQ(builder.frame().textures[0], texture);
}

TEST_F(DrawListTest, MeshWithoutQuadStructureIsCulledByTriangle) {
  auto mesh = std::make_shared<Mesh>();
  // Two triangles sharing vertices, one in view and one far right of it.
  mesh->SetVertices({{0, 0}, {1, 0}, {0, 1}, {10, 0}, {11, 0}, {10, 1}});
  // Of the three triangles, the first is in view, the second starts at x 10 while the view ends at
  // 2, and the third is dropped whole because there are only 6 vertices. That leaves 3 vertices.
  mesh->SetIndices({0, 1, 2, 3, 4, 5, 0, 1, 99});  // the last one names a missing vertex
  AddMesh(mesh);
  const DrawList& list = builder.Build(w).lists[0];
  ASSERT_EQ(list.vertices.size(), 3u);
  EXPECT_FLOAT_EQ(list.vertices[1].position.x, 150);
  EXPECT_EQ(list.vertices[0].color, (Color32{255, 255, 255, 255}));  // no colours: white
}

TEST_F(DrawListTest, RenderersAndDrawSourcesDrawInSortingOrderThenHierarchyOrder) {
  auto one = [](float red) {
    auto m = GridMesh(1, 1);
    m->SetColors(std::vector<Color>(4, Color{red, 0, 0, 1}));
    return m;
  };
  AddMesh(one(0.2f), 2, "A");
  AddMesh(one(0.4f), 1, "B");
  AddMesh(one(0.6f), 2, "C");
  auto* source = w.CreateObject("Numbers")->AddComponent<ProbeSource>();
  source->order = 3;
  auto* hidden = w.CreateObject("Hidden")->AddComponent<ProbeSource>();
  hidden->SetEnabled(false);

  const DrawList& list = builder.Build(w).lists[0];
  std::vector<int> reds;
  // Each mesh is one quad, so its first vertex identifies it: reds 0.2, 0.4 and 0.6 become 51, 102
  // and 153.
  for (size_t i = 0; i < list.vertices.size(); i += 4) reds.push_back(list.vertices[i].color.r);
  EXPECT_EQ(reds, (std::vector<int>{102, 51, 153}));  // B (1), then A and C (2) as created
  ASSERT_EQ(list.commands.size(), 2u);                // the meshes share one batch
  EXPECT_EQ(list.commands[1].type, DrawCommand::Type::Text);
  EXPECT_EQ(source->calls, 1);
  EXPECT_EQ(hidden->calls, 0);
  EXPECT_EQ(source->seenView, camera->ViewRect());

  // The source's number: world (0.5, 0.5) is pixel (125, 25); 0.5 units is 25 pixels.
  ASSERT_EQ(list.texts.size(), 1u);
  EXPECT_EQ(list.TextOf(list.texts[0]), "7");
  EXPECT_FLOAT_EQ(list.texts[0].position.x, 125);
  EXPECT_FLOAT_EQ(list.texts[0].position.y, 25);
  EXPECT_FLOAT_EQ(list.texts[0].pixelSize, 25);
  EXPECT_EQ(list.texts[0].pivot, (Vec2{0.5f, 0.5f}));
}

TEST_F(DrawListTest, NearZeroAlphaIsDrawnFaintAndZeroAlphaNotAtAll) {
  struct Case {
    float alpha;
    int drawnAlpha;  // -1: the quad is left out
  };
  // Alpha from minVisibleAlpha upwards is kept: 0.01 × 255 rounds to 3. Anything lower but above
  // zero is raised to faintAlpha, 0.45 × 255, which rounds to 115. The 0.0099 and 0.01 cases sit
  // on either side of that limit.
  const Case cases[] = {{0, -1}, {0.0005f, 115}, {0.0099f, 115}, {0.01f, 3}, {0.5f, 128}, {1, 255}};
  for (const Case& c : cases) {
    World world;
    world.screen.width = 200;
    world.screen.height = 100;
    world.CreateObject("Camera")->AddComponent<Camera>()->orthographicSize = 1;
    auto mesh = GridMesh(1, 1);
    mesh->SetColors(std::vector<Color>(4, Color{1, 0, 0, c.alpha}));
    auto* r = world.CreateObject("Errors")->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->material = std::make_shared<Material>();
    r->material->minVisibleAlpha = 0.01f;
    r->material->faintAlpha = 0.45f;
    // A new world and builder per case mean that no list or grid carries over from the previous
    // alpha.
    DrawListBuilder b;
    const DrawList& list = b.Build(world).lists[0];
    if (c.drawnAlpha < 0) {
      EXPECT_TRUE(list.vertices.empty()) << c.alpha;
    } else {
      ASSERT_EQ(list.vertices.size(), 4u) << c.alpha;
      EXPECT_EQ(list.vertices[0].color.a, c.drawnAlpha) << c.alpha;
    }
  }
}

TEST_F(DrawListTest, InactiveDisabledAndDepthOrderedCameras) {
  AddMesh(GridMesh(1, 1));
  Camera* front = w.CreateObject("Front")->AddComponent<Camera>();
  front->depth = 5;
  // The front camera draws last, so clearing would wipe out what the two passes before it drew.
  front->clearColor = false;
  Camera* back = w.CreateObject("Back")->AddComponent<Camera>();
  back->depth = -5;
  w.CreateObject("Off")->AddComponent<Camera>()->SetEnabled(false);
  GameObject* hiddenLayer = w.CreateObject("Hidden layer");
  hiddenLayer->AddComponent<MeshRenderer>()->mesh = GridMesh(1, 1);
  hiddenLayer->SetActive(false);

  const DrawFrame& frame = builder.Build(w);
  ASSERT_EQ(frame.lists.size(), 3u);
  EXPECT_EQ(frame.lists[0].camera, back);
  EXPECT_EQ(frame.lists[1].camera, camera);
  EXPECT_EQ(frame.lists[2].camera, front);
  EXPECT_FALSE(frame.lists[2].clear);
  // The one active quad appears once in each pass; the hidden layer would have made it 8 vertices.
  for (const DrawList& list : frame.lists) EXPECT_EQ(list.vertices.size(), 4u);
}

TEST_F(DrawListTest, SpriteRendererDrawsItsTextureRectWithTheTexturesFilter) {
  auto texture = Texture::Create(4, 2);
  texture->filterMode = FilterMode::Point;
  auto* r = w.CreateObject("Art")->AddComponent<SpriteRenderer>();
  // The right half of the texture, 2 pixels a unit: a 1 × 1 quad centred on the origin.
  r->sprite = Sprite::Create(texture, {2, 0, 2, 2}, {0.5f, 0.5f}, 2);
  const DrawFrame& frame = builder.Build(w);
  const DrawList& list = frame.lists[0];
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].texture, texture.get());
  EXPECT_EQ(list.commands[0].filter, FilterMode::Point);
  ASSERT_EQ(frame.textures.size(), 1u);
  EXPECT_EQ(frame.textures[0], texture);
  ASSERT_EQ(list.vertices.size(), 4u);
  // Bottom-left corner: screen (75, 75), texture u 0.5, v 1 (the bottom row).
  EXPECT_FLOAT_EQ(list.vertices[0].position.x, 75);
  EXPECT_FLOAT_EQ(list.vertices[0].position.y, 75);
  EXPECT_FLOAT_EQ(list.vertices[0].uv.x, 0.5f);
  // Texture v runs downwards from the top, so the bottom corner has v 1. Across, the rect starts
  // at texel 2 of 4, hence u 0.5.
  EXPECT_FLOAT_EQ(list.vertices[0].uv.y, 1);
  EXPECT_FLOAT_EQ(list.vertices[2].uv.x, 1);
  EXPECT_FLOAT_EQ(list.vertices[2].uv.y, 0);
}

TEST_F(DrawListTest, CanvasDrawsOverTheWorldWithImagesAndTextsInHierarchyOrder) {
  AddMesh(GridMesh(1, 1));
  GameObject* root = AddCanvas();
  GameObject* panel = AddRect(root, "Panel", 10, 20, 30, 40);
  auto* image = panel->AddComponent<Image>();
  image->color = {0, 1, 0, 1};
  GameObject* label = AddRect(panel, "Label", 0, 0, 100, 30);
  auto* text = label->AddComponent<Text>();
  text->text = "Hi\nthere";
  text->fontSize = 10;
  text->alignment = TextAnchor::UpperLeft;
  text->color = {0, 0, 1, 1};
  w.Step(1.0f / 60);

  const DrawFrame& frame = builder.Build(w);
  // Camera passes come before canvases, and the canvas pass does not clear, so the world stays
  // visible beneath it.
  ASSERT_EQ(frame.lists.size(), 2u);
  EXPECT_NE(frame.lists[0].camera, nullptr);
  const DrawList& ui = frame.lists[1];
  EXPECT_EQ(ui.canvas, root->GetComponent<Canvas>());
  EXPECT_FALSE(ui.clear);
  ASSERT_EQ(ui.commands.size(), 2u);
  EXPECT_EQ(ui.commands[0].type, DrawCommand::Type::Triangles);  // the parent first
  EXPECT_EQ(ui.commands[1].type, DrawCommand::Type::Text);

  ASSERT_EQ(ui.vertices.size(), 4u);
  EXPECT_EQ(ui.vertices[0].color, (Color32{0, 255, 0, 255}));
  EXPECT_FLOAT_EQ(ui.vertices[1].position.x, 10);  // top-left corner
  EXPECT_FLOAT_EQ(ui.vertices[1].position.y, 20);
  EXPECT_FLOAT_EQ(ui.vertices[3].position.x, 40);  // bottom-right corner
  EXPECT_FLOAT_EQ(ui.vertices[3].position.y, 60);

  // Two lines from the rect's top-left, 12 pixels apart (no font metrics: 1.2 × size).
  ASSERT_EQ(ui.texts.size(), 2u);
  EXPECT_EQ(ui.TextOf(ui.texts[0]), "Hi");
  EXPECT_EQ(ui.TextOf(ui.texts[1]), "there");
  EXPECT_FLOAT_EQ(ui.texts[0].position.x, 10);
  // The position is the middle of the line's left edge: the rect's top at 20 plus half of a
  // 12-pixel line gives 26, and the next line is 12 further down, at 38.
  EXPECT_FLOAT_EQ(ui.texts[0].position.y, 26);
  EXPECT_FLOAT_EQ(ui.texts[1].position.y, 38);
  EXPECT_EQ(ui.texts[0].pivot, (Vec2{0, 0.5f}));
  EXPECT_FLOAT_EQ(ui.texts[0].pixelSize, 10);
  EXPECT_EQ(ui.texts[0].color, (Color32{0, 0, 255, 255}));
}

TEST_F(DrawListTest, TextAlignmentPlacesTheBlockInItsRect) {
  GameObject* root = AddCanvas();
  auto* text = AddRect(root, "Label", 0, 0, 100, 50)->AddComponent<Text>();
  text->text = "x";
  text->fontSize = 10;
  struct Case {
    TextAnchor anchor;
    Vec2 position, pivot;
  };
  // One line is 12 pixels high in a rect of 100 × 50, so its middle lies at 6, 25 or 50 - 6 = 44.
  // The pivot's x follows the horizontal anchor, while its y stays at the middle of the line.
  const Case cases[] = {{TextAnchor::UpperLeft, {0, 6}, {0, 0.5f}},
                        {TextAnchor::MiddleCenter, {50, 25}, {0.5f, 0.5f}},
                        {TextAnchor::LowerRight, {100, 44}, {1, 0.5f}}};
  for (const Case& c : cases) {
    text->alignment = c.anchor;
    const DrawList& ui = builder.Build(w).lists[1];
    ASSERT_EQ(ui.texts.size(), 1u);
    EXPECT_FLOAT_EQ(ui.texts[0].position.x, c.position.x) << static_cast<int>(c.anchor);
    EXPECT_FLOAT_EQ(ui.texts[0].position.y, c.position.y) << static_cast<int>(c.anchor);
    EXPECT_EQ(ui.texts[0].pivot, c.pivot);
  }
}

TEST_F(DrawListTest, CanvasesDrawBySortingOrderAndDisabledTintedOrHiddenGraphicsFollowTheirState) {
  // Created first but sorted last, so creation order alone would give the wrong result.
  GameObject* top = AddCanvas(5);
  GameObject* bottom = AddCanvas(-1);
  auto* button = AddRect(top, "Button", 0, 0, 10, 10)->AddComponent<Button>();
  auto* buttonImage = button->gameObject()->AddComponent<Image>();
  buttonImage->color = {1, 1, 1, 1};
  button->interactable = false;
  AddRect(bottom, "Off", 0, 0, 10, 10)->AddComponent<Image>()->SetEnabled(false);
  AddRect(bottom, "Clear", 0, 0, 10, 10)->AddComponent<Image>()->color = {1, 1, 1, 0};
  AddRect(bottom, "Offscreen", 300, 0, 10, 10)->AddComponent<Image>();
  w.Step(1.0f / 60);

  const DrawFrame& frame = builder.Build(w);
  ASSERT_EQ(frame.lists.size(), 3u);
  EXPECT_EQ(frame.lists[1].canvas, bottom->GetComponent<Canvas>());
  EXPECT_EQ(frame.lists[2].canvas, top->GetComponent<Canvas>());
  // The three images are left out for different reasons: disabled, alpha 0, and placed at x 300 on
  // a screen 200 wide. The canvas keeps its empty list all the same.
  EXPECT_TRUE(frame.lists[1].vertices.empty());
  ASSERT_EQ(frame.lists[2].vertices.size(), 4u);
  // Disabled tint (0.78, 0.78, 0.78, 0.5) over white.
  EXPECT_EQ(frame.lists[2].vertices[0].color, (Color32{199, 199, 199, 128}));
}

TEST_F(DrawListTest, SpriteImageUsesTheSpriteRectOfItsTexture) {
  GameObject* root = AddCanvas();
  auto texture = Texture::Create(8, 4);
  auto* image = AddRect(root, "Icon", 0, 0, 20, 20)->AddComponent<Image>();
  image->sprite = Sprite::Create(texture, {0, 2, 4, 2});  // the top-left quarter
  const DrawList& ui = builder.Build(w).lists[1];
  ASSERT_EQ(ui.commands.size(), 1u);
  EXPECT_EQ(ui.commands[0].texture, texture.get());
  EXPECT_EQ(ui.commands[0].filter, FilterMode::Bilinear);
  ASSERT_EQ(ui.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(ui.vertices[1].uv.x, 0);  // top-left
  EXPECT_FLOAT_EQ(ui.vertices[1].uv.y, 0);
  // The rect is 4 of 8 texels wide, so u ends at 0.5. Its rows 2..4 count from the bottom, which
  // is the upper half of the texture, so v runs from 0 at the top to 0.5.
  EXPECT_FLOAT_EQ(ui.vertices[3].uv.x, 0.5f);  // bottom-right
  EXPECT_FLOAT_EQ(ui.vertices[3].uv.y, 0.5f);
}

TEST_F(DrawListTest, FilledImageCutsItsQuad) {
  GameObject* root = AddCanvas();
  auto* image = AddRect(root, "Bar", 0, 0, 100, 40)->AddComponent<Image>();
  image->type = Image::Type::Filled;
  image->fillMethod = Image::FillMethod::Horizontal;
  image->fillAmount = 0.25f;
  const DrawList& ui = builder.Build(w).lists[1];
  ASSERT_EQ(ui.vertices.size(), 4u);
  // A quarter of 100 pixels. The texture coordinate is cut at the same fraction, so the picture is
  // cropped and not squeezed.
  EXPECT_FLOAT_EQ(ui.vertices[2].position.x, 25);
  EXPECT_FLOAT_EQ(ui.vertices[2].uv.x, 0.25f);

  // Half a radial fill from the bottom: a fan whose area is half the rect's.
  image->fillMethod = Image::FillMethod::Radial360;
  image->fillAmount = 0.5f;
  const DrawList& fan = builder.Build(w).lists[1];
  float area = 0;
  for (size_t i = 0; i + 2 < fan.indices.size(); i += 3) {
    const Vec2 a = fan.vertices[fan.indices[i]].position, b = fan.vertices[fan.indices[i + 1]].position,
               c = fan.vertices[fan.indices[i + 2]].position;
    // Half the absolute cross product of two edges is a triangle's area, whichever way it winds.
    // Overlapping triangles would push the sum above the expected 2000, and gaps would pull it
    // below.
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  EXPECT_NEAR(area, 100 * 40 / 2, 0.5f);
}

TEST_F(DrawListTest, SlicedImageKeepsItsBordersAndStretchesTheMiddleInOneBatch) {
  GameObject* root = AddCanvas();
  auto texture = Texture::Create(10, 20);
  auto* image = AddRect(root, "Button", 10, 10, 100, 40)->AddComponent<Image>();
  image->sprite = Sprite::Create(texture);
  image->sprite->border = {2, 4, 3, 5};  // left, bottom, right, top texels
  image->type = Image::Type::Sliced;
  struct Case {
    float scale;
    Vec2 size;
    float xs[4], ys[4];  // the grid's columns and rows on screen, top first
  };
  // At scale 1 the columns are 10 + 2 = 12 and 110 - 3 = 107, and the rows 10 + 5 = 15 and 50 - 4
  // = 46. Scale 2 doubles the borders. In the 5 × 9 case the doubled borders need 10 across and 18
  // down, so they are halved to 2 and 3 across and 5 and 4 down, and the middle has no size.
  const Case cases[] = {
      {1, {100, 40}, {10, 12, 107, 110}, {10, 15, 46, 50}},
      {2, {100, 40}, {10, 14, 104, 110}, {10, 20, 42, 50}},
      // Smaller than its borders: they shrink in proportion, meeting in the middle.
      {2, {5, 9}, {10, 12, 12, 15}, {10, 15, 15, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    image->borderScale = c.scale;
    // The rect's pivot and anchors are at its top-left, so a new size leaves that corner at (10,
    // 10).
    image->transform().sizeDelta = c.size;
    const DrawList& ui = builder.Build(w).lists[1];
    ASSERT_EQ(ui.commands.size(), 1u);
    // The nine cells share their corners: 4 × 4 vertices, and 9 × 6 = 54 indices. The stats still
    // count the image as one quad.
    ASSERT_EQ(ui.vertices.size(), 16u);
    ASSERT_EQ(ui.indices.size(), 54u);
    EXPECT_EQ(builder.stats().quadsDrawn, 1u);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const DrawVertex& v = ui.vertices[static_cast<size_t>(j * 4 + i)];
        EXPECT_NEAR(v.position.x, c.xs[i], 1e-3f) << i << ", " << j;
        EXPECT_NEAR(v.position.y, c.ys[j], 1e-3f) << i << ", " << j;
      }
    // The texture's own borders, whatever the size on screen.
    const float us[4] = {0, 0.2f, 0.7f, 1}, vs[4] = {0, 0.25f, 0.8f, 1};
    // The first four vertices are the top row and give u; each fourth vertex is the left column
    // and gives v. From the 10 × 20 texture, u is 2/10 and 1 - 3/10, and v is 5/20 and 1 - 4/20,
    // unaffected by the border scale.
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(ui.vertices[static_cast<size_t>(k)].uv.x, us[k], 1e-5f);
      EXPECT_NEAR(ui.vertices[static_cast<size_t>(k * 4)].uv.y, vs[k], 1e-5f);
    }
  }
  // No border: a plain quad.
  image->sprite->border = {};
  EXPECT_EQ(builder.Build(w).lists[1].vertices.size(), 4u);
}

TEST_F(DrawListTest, ScrollViewContentIsClippedToItsViewport) {
  GameObject* root = AddCanvas();
  GameObject* viewport = AddRect(root, "Viewport", 10, 10, 50, 50);
  auto* scroll = viewport->AddComponent<ScrollRect>();
  GameObject* content = AddRect(viewport, "Content", 0, -10, 50, 200);  // scrolled up 10
  scroll->content = &content->transform();
  // With the content moved up 10 pixels, this item covers y 0..20 on screen, and its upper half
  // lies above the viewport's top edge at 10.
  AddRect(content, "Item", 0, 0, 50, 20)->AddComponent<Image>();
  AddRect(root, "Header", 0, 0, 200, 10)->AddComponent<Image>();
  const DrawList& ui = builder.Build(w).lists[1];
  // Both images are plain and could share a batch, but a command carries a single clip state, so
  // the change of clipping starts a second one.
  ASSERT_EQ(ui.commands.size(), 2u);
  EXPECT_TRUE(ui.commands[0].clip);
  EXPECT_EQ(ui.commands[0].clipRect, (Rect{10, 10, 50, 50}));
  EXPECT_FALSE(ui.commands[1].clip);  // the header is outside the scroll view
}

}  // namespace
}  // namespace tesserae
