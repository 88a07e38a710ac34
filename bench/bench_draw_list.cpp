// Building one frame's draw lists for a 256 × 256 board: four layers of 65,536 quads
// each, the camera zoomed in to about 28 × 50 tiles, and a number for every tile in
// view. Budget: 4 ms a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/draw_source.h"
#include "engine/game_object.h"
#include "engine/mesh.h"
#include "engine/renderers.h"
#include "engine/world.h"

namespace tesserae {
namespace {

// With kTile, the board spans 0 to 25.6 on both axes, which puts its centre at 12.8.
constexpr int kSide = 256;
constexpr float kTile = 0.1f;

// Builds one quad per tile, row by row, scaled by coef about the tile's centre. At 0.95 a quad is
// 0.095 wide, which leaves a gap of 0.005 to its neighbour.
std::shared_ptr<Mesh> Layer(float coef, Color color) {
  std::vector<Vec3> v;
  std::vector<uint32_t> idx;
  v.reserve(kSide * kSide * 4);
  idx.reserve(kSide * kSide * 6);
  const float h = kTile / 2 * coef;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Must be read before the insert below: the second quad finds four vertices stored, gets q =
      // 1 and uses indices 4 to 7.
      const uint32_t q = static_cast<uint32_t>(v.size() / 4);
      const float cx = (x + 0.5f) * kTile, cy = (y + 0.5f) * kTile;
      v.insert(v.end(), {{cx - h, cy - h}, {cx - h, cy + h}, {cx + h, cy + h}, {cx + h, cy - h}});
      // Corners run bottom left, top left, top right, bottom right; the two triangles share the
      // diagonal from top left to bottom right.
      idx.insert(idx.end(), {4 * q, 4 * q + 3, 4 * q + 1, 4 * q + 3, 4 * q + 2, 4 * q + 1});
    }
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(std::move(v));
  mesh->SetIndices(std::move(idx));
  // Colours are per vertex, so their count has to match the vertices: four for each quad.
  mesh->SetColors(std::vector<Color>(kSide * kSide * 4, color));
  return mesh;
}

// The tile numbers, as the board emits them: only for the tiles in view.
class Numbers : public Component, public IDrawSource {
 public:
  // Puts the numbers above the highlight layer (2) and below the error layer (4).
  int DrawSortingOrder() const override { return 3; }
  // Turns the view into a range of tiles, clamped to the board. A view from x = 11.39 to 14.21
  // gives columns 113 to 142. A view wholly off the board leaves a first index above the last, so
  // nothing is added. Floor matters left of zero, where a plain cast would round -0.5 up to column
  // 0.
  void AppendDraw(DrawListBuilder& builder, const Camera&, Rect view) override {
    const int x0 = std::max(0, static_cast<int>(std::floor(view.x / kTile)));
    const int x1 = std::min(kSide - 1, static_cast<int>(std::floor(view.xMax() / kTile)));
    const int y0 = std::max(0, static_cast<int>(std::floor(view.y / kTile)));
    const int y1 = std::min(kSide - 1, static_cast<int>(std::floor(view.yMax() / kTile)));
    char digits[8];
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        // Stays within 1 to 40 and varies between neighbours: x = 10, y = 20 gives 330 % 40 + 1 =
        // 11.
        const int number = 1 + (x * 7 + y * 13) % 40;
        // Two digits at most, so the buffer always suffices. No terminator is written, hence the
        // explicit length below.
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
        builder.AddWorldText(std::string_view(digits, static_cast<size_t>(end - digits)),
                             {(x + 0.5f) * kTile, (y + 0.5f) * kTile}, 0.055f, {0.25f, 0.25f, 0.25f, 1});
      }
    }
  }
};

struct Board {
  World world;
  Camera* camera;
  Board() {
    world.screen.width = 1080;
    world.screen.height = 1920;
    camera = world.CreateObject("Board Camera")->AddComponent<Camera>();
    camera->orthographicSize = 2.5f;  // 50 tiles high; 28 wide at 9:16
    camera->transform().SetPosition({12.8f, 12.8f, -10});
    auto material = std::make_shared<Material>();
    // Of the four layers only the error tiles, with alpha 0.0005, lie below this value.
    material->minVisibleAlpha = 0.01f;
    GameObject* board = world.CreateObject("Board");
    const struct {
      const char* name;
      float coef;
      Color color;
      int order;
    } layers[] = {{"Main Tiles", 1, {0.8f, 0.8f, 0.82f, 1}, 0},
                  {"Cover Tiles", 0.95f, {0.9f, 0.9f, 0.9f, 1}, 1},
                  {"Highlight Tiles", 0.95f, {0.55f, 0.55f, 0.55f, 1}, 2},
                  {"Error Tiles", 1, {1, 0, 0, 0.0005f}, 4}};
    for (const auto& l : layers) {
      auto* r = world.CreateObject(l.name, board)->AddComponent<MeshRenderer>();
      r->mesh = Layer(l.coef, l.color);
      r->material = material;
      r->sortingOrder = l.order;
    }
    board->AddComponent<Numbers>();
  }
};

// Nothing changes between the timed builds, so this measures a still frame.
void BM_DrawListBoard256(benchmark::State& state) {
  Board b;
  DrawListBuilder builder;
  builder.Build(b.world);  // the culling grids are built once, as on a picture's first frame
  for (auto _ : state) {
    const DrawFrame& frame = builder.Build(b.world);
    benchmark::DoNotOptimize(frame.lists.data());
  }
  const auto& s = builder.stats();
  state.counters["quads"] = static_cast<double>(s.quadsDrawn);
  state.counters["numbers"] = static_cast<double>(s.textRuns);
}
BENCHMARK(BM_DrawListBoard256)->Unit(benchmark::kMillisecond);

// Panning every frame: the grids stay, only the view moves.
void BM_DrawListBoard256Panning(benchmark::State& state) {
  Board b;
  DrawListBuilder builder;
  // Untimed, so that the loop doesn't pay for the grids.
  builder.Build(b.world);
  float t = 0;
  for (auto _ : state) {
    t += 0.01f;
    // The camera circles the board's centre at radius 8, about 0.08 units a step, less than a
    // tile. Its centre stays between 4.8 and 20.8, so the view, 2.5 units up and down, never
    // leaves the board and the load stays about even.
    b.camera->transform().SetPosition({12.8f + 8 * std::sin(t), 12.8f + 8 * std::cos(t), -10});
    const DrawFrame& frame = builder.Build(b.world);
    benchmark::DoNotOptimize(frame.lists.data());
  }
  state.counters["quads"] = static_cast<double>(builder.stats().quadsDrawn);
}
BENCHMARK(BM_DrawListBoard256Panning)->Unit(benchmark::kMillisecond);

// The first frame of a picture: four grids of 65,536 quads built, then the frame.
void BM_DrawListBoard256FirstFrame(benchmark::State& state) {
  Board b;
  for (auto _ : state) {
    // A new builder each time starts without grids. The board stays outside the loop, so making
    // its meshes isn't timed.
    DrawListBuilder builder;
    benchmark::DoNotOptimize(builder.Build(b.world).lists.data());
  }
}
BENCHMARK(BM_DrawListBoard256FirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tesserae
