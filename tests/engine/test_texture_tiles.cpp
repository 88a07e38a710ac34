#include "engine/texture_tiles.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/draw_source.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace tesserae {
namespace {

// Level `level` of a mip chain over a world unit a level-0 texel, from (0, 0).
class LevelSource : public Component, public IDrawSource {
 public:
  MipTexture* levels = nullptr;
  int level = 0;
  int DrawSortingOrder() const override { return 0; }
  void AppendDraw(DrawListBuilder& builder, const Camera&, Rect view) override {
    const Texture& t = *levels->level(level);
    const float scale = static_cast<float>(1 << level);
    TextureTiles::AddLevel(builder, *levels, level,
                           {0, 0, static_cast<float>(t.width()) * scale, static_cast<float>(t.height()) * scale},
                           Color::White(), view);
  }
};

struct TilesTest : ::testing::Test {
  static constexpr int kW = 600, kH = 500;  // just over the tiled size, edge tiles narrow
  World world;
  MipTexture levels;
  Camera* camera = nullptr;
  LevelSource* source = nullptr;
  DrawListBuilder builder;

  void SetUp() override {
    world.screen.width = 200;
    world.screen.height = 100;
    levels.Begin(kW, kH);
    levels.BuildLevels();
    camera = world.CreateObject("Camera")->AddComponent<Camera>();
    source = world.CreateObject("Levels")->AddComponent<LevelSource>();
    source->levels = &levels;
  }
  // The frame's commands with the camera's view centred on (x, y), `half` units high.
  const std::vector<DrawCommand>& Commands(float x, float y, float half) {
    camera->transform().SetPosition({x, y, -10});
    camera->orthographicSize = half;
    return builder.Build(world).lists.at(0).commands;
  }
};

// A level over the tiled size goes as the tiles that meet the view, each naming its
// part and the finest level small enough to draw whole; tiles that meet share their
// edges exactly, so no seam opens between them.
TEST_F(TilesTest, ABigLevelIsTheTilesInViewWithTheFirstWholeLevelAsTheirStandIn) {
  ASSERT_TRUE(TextureTiles::Tiled(*levels.level(0)));
  ASSERT_FALSE(TextureTiles::Tiled(*levels.level(1)));
  struct Case {
    float x, y, half;
    int tiles;  // 256-texel tiles in view
  } cases[] = {
      {300, 250, 50, 4},   // texels 200 - 400 by 200 - 300: tiles (0, 0) to (1, 1)
      {300, 250, 300, 6},  // the whole level: 3 by 2, the last column 88 wide, the last row 244
      {590, 10, 5, 1},     // one corner tile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tiles);
    const std::vector<DrawCommand>& commands = Commands(c.x, c.y, c.half);
    ASSERT_EQ(commands.size(), static_cast<size_t>(c.tiles));
    const DrawList& list = builder.frame().lists.at(0);
    std::set<float> xs, ys;
    for (const DrawCommand& cmd : commands) {
      EXPECT_EQ(cmd.texture, levels.level(0).get());
      EXPECT_EQ(cmd.standIn, levels.level(1).get());
      EXPECT_EQ(cmd.standInShift, 1);
      const Texture::Region p = cmd.part;
      EXPECT_EQ(p.x % TextureTiles::kTileTexels, 0);
      EXPECT_EQ(p.y % TextureTiles::kTileTexels, 0);
      EXPECT_EQ(p.width, std::min(TextureTiles::kTileTexels, kW - p.x));
      EXPECT_EQ(p.height, std::min(TextureTiles::kTileTexels, kH - p.y));
      ASSERT_EQ(cmd.count, 6u);
      for (uint32_t i = cmd.first; i < cmd.first + cmd.count; ++i) {
        const DrawVertex& v = list.vertices[static_cast<size_t>(list.indices[i])];
        xs.insert(v.position.x);
        ys.insert(v.position.y);
        // Texture coordinates on the part's edges, v from the top.
        const float u = v.uv.x * kW, t = (1 - v.uv.y) * kH;
        EXPECT_TRUE(std::abs(u - p.x) < 1e-2f || std::abs(u - (p.x + p.width)) < 1e-2f) << u;
        EXPECT_TRUE(std::abs(t - p.y) < 1e-2f || std::abs(t - (p.y + p.height)) < 1e-2f) << t;
      }
    }
    // n tiles a side have n + 1 edges when neighbours share theirs.
    EXPECT_EQ((xs.size() - 1) * (ys.size() - 1), static_cast<size_t>(c.tiles));
  }
  // Off the level: nothing.
  EXPECT_TRUE(Commands(5000, 5000, 50).empty());
}

TEST_F(TilesTest, ALevelUpToTheTiledSizeIsOneQuadOfTheWhole) {
  source->level = 1;
  const std::vector<DrawCommand>& commands = Commands(300, 250, 50);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].texture, levels.level(1).get());
  EXPECT_TRUE(commands[0].part.empty());
  EXPECT_EQ(commands[0].standIn, nullptr);
}

}  // namespace
}  // namespace tesserae
