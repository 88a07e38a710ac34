// The four mesh layers: their geometry, their colours at each zoom, the number
// threshold, and what a paint rewrites.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/tile_pooler.h"
#include "engine/draw_list.h"
#include "engine/renderers.h"
#include "services/color_metrics.h"
#include "tests/board/board_fixture.h"
#include "tests/support/test_names.h"

namespace tesserae::testing {
namespace {

using LayersTest = BoardTest;

// 8 x 8, mostly a (number 1) with a column of b (number 2) at x = 7.
std::shared_ptr<Texture> SmallPicture(int size = 8) {
  auto t = MakeFilled(size, DefaultLegend().at('a'));
  for (int y = 0; y < size; ++y) t->SetPixel32(size - 1, y, DefaultLegend().at('b'));
  return t;
}

TEST_F(LayersTest, LayersAreNamedOrderedAndShareTheMaterial) {
  Open("layers", SmallPicture());
  Board& b = board();
  struct Layer {
    GameObject* object;
    const char* name;
    int order;
  };
  for (const Layer& l : {Layer{b.mainObject, "Main Tiles", 0}, Layer{b.coverObject, "Cover Tiles", 1},
                         Layer{b.highlightObject, "Highlight Tiles", 2}, Layer{b.errorObject, "Error Tiles", 4}}) {
    ASSERT_NE(l.object, nullptr);
    EXPECT_EQ(l.object->name, l.name);
    EXPECT_EQ(l.object->parent(), b.gameObject());
    auto* r = l.object->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sortingOrder, l.order) << l.name;
    EXPECT_EQ(r->material, b.material);
  }
  EXPECT_FLOAT_EQ(b.material->minVisibleAlpha, 0.01f);
  EXPECT_FLOAT_EQ(b.material->faintAlpha, 0.45f);
  // The board is centred on the world origin.
  EXPECT_EQ(b.transform().position(), (Vec3{-0.4f, -0.4f, 0}));
}

TEST_F(LayersTest, QuadsRunBottomLeftTopLeftTopRightBottomRightWithTwoTriangles) {
  Open("quads", SmallPicture());
  Board& b = board();
  const Tile& t = tile(2, 1);
  size_t q = static_cast<size_t>(t.index());
  struct LayerCase {
    const Mesh* mesh;
    float coef;
  };
  for (LayerCase l : {LayerCase{b.mainMesh.get(), 1.0f}, LayerCase{b.coverMesh.get(), 0.95f}}) {
    ASSERT_EQ(l.mesh->vertices().size(), b.tiles().size() * 4);
    ASSERT_EQ(l.mesh->indices().size(), b.tiles().size() * 6);
    float cx = 0.25f, cy = 0.15f, h = 0.05f * l.coef;
    const auto& v = l.mesh->vertices();
    EXPECT_NEAR(v[4 * q].x, cx - h, 1e-6f);
    EXPECT_NEAR(v[4 * q].y, cy - h, 1e-6f);
    EXPECT_NEAR(v[4 * q + 1].x, cx - h, 1e-6f);
    EXPECT_NEAR(v[4 * q + 1].y, cy + h, 1e-6f);
    EXPECT_NEAR(v[4 * q + 2].x, cx + h, 1e-6f);
    EXPECT_NEAR(v[4 * q + 2].y, cy + h, 1e-6f);
    EXPECT_NEAR(v[4 * q + 3].x, cx + h, 1e-6f);
    EXPECT_NEAR(v[4 * q + 3].y, cy - h, 1e-6f);
    const auto& i = l.mesh->indices();
    uint32_t b4 = static_cast<uint32_t>(4 * q);
    EXPECT_EQ(std::vector<uint32_t>(i.begin() + 6 * q, i.begin() + 6 * q + 6),
              (std::vector<uint32_t>{b4, b4 + 3, b4 + 1, b4 + 3, b4 + 2, b4 + 1}));
  }
}

struct ZoomCase {
  int pictureSize;
  float zoom;
  bool numbersShown;
};

class ZoomColoursTest : public BoardTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomColoursTest, CoverHighlightAndNumbersFollowTheZoom) {
  const ZoomCase& c = GetParam();
  Open("zoom", SmallPicture(c.pictureSize));
  Board& b = board();
  TapTile(0, 0);  // one painted tile, to see that zoom leaves it alone
  ASSERT_TRUE(tile(0, 0).isPainted());
  SetZoom(c.zoom);

  EXPECT_FLOAT_EQ(b.zoom, c.zoom);
  float expectedSize = b.maxOrthographicSize + c.zoom * (b.minOrthographicSize - b.maxOrthographicSize);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, expectedSize);
  EXPECT_FLOAT_EQ(screen.fixedCam->orthographicSize, expectedSize);

  for (Tile t : b.NotPaintedTiles()) {
    ASSERT_TRUE(ColorNear(QuadColor(*b.coverMesh, t.index()), Color::Lerp(t.gray(), Color::White(), c.zoom)))
        << "tile " << t.index();
    ASSERT_EQ(t.NumberShown(), c.numbersShown)
        << "tile " << t.index() << ", camera " << screen.boardCam->orthographicSize;
  }
  EXPECT_EQ(QuadColor(*b.coverMesh, tile(0, 0).index()), Color::Clear());
  EXPECT_FALSE(tile(0, 0).NumberShown());

  // The highlight stands out from each tile's own unpainted look at this zoom.
  std::vector<Tile> highlighted = b.HighlightedTiles();
  ASSERT_EQ(highlighted.size(), static_cast<size_t>(b.numTiles.at(1)));
  // Without a zoom change the painted tile's quad is still there, cleared.
  size_t shown = 0, next = 0;
  for (size_t q = 0; q < b.highlightMesh->vertices().size() / 4; ++q) {
    Color k = QuadColor(*b.highlightMesh, q);
    if (k == Color::Clear()) continue;
    ++shown;
    ASSERT_LT(next, highlighted.size());
    Color cover = Color::Lerp(highlighted[next++].gray(), Color::White(), c.zoom);
    ASSERT_GE(ColorMetrics::ContrastRatio(k, cover), 1.5f) << "quad " << q;
  }
  EXPECT_EQ(shown, highlighted.size());
}

INSTANTIATE_TEST_SUITE_P(Zooms, ZoomColoursTest,
                         // Numbers show by the camera rule (below 2.6, past 0.15) or
                         // wherever a tile is 18 screen pixels wide (1920 tall here).
                         ::testing::Values(ZoomCase{8, 0, true},         // whole picture, big tiles
                                           ZoomCase{8, 0.3f, true},      //
                                           ZoomCase{8, 1, true},         // white cover
                                           ZoomCase{256, 0, false},      // 2-pixel tiles
                                           ZoomCase{256, 0.5f, false},   // 8-pixel tiles, camera above 2.6
                                           ZoomCase{256, 0.8f, true},    // 18.5-pixel tiles, camera above 2.6
                                           ZoomCase{256, 0.95f, true}),  // camera below 2.6
                         [](const auto& info) {
                           return "Picture" + std::to_string(info.param.pictureSize) + "_Zoom" +
                                  NamePart(info.param.zoom);
                         });

TEST_F(LayersTest, SliderSweepsTheCameraFromWholePictureToClosest) {
  Open("sweep", SmallPicture(32));
  Board& b = board();
  EXPECT_FLOAT_EQ(b.zoom, 0);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.maxOrthographicSize);
  SetZoom(0.5f);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, (b.maxOrthographicSize + b.minOrthographicSize) / 2);
  SetZoom(1);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.minOrthographicSize);
  EXPECT_FLOAT_EQ(b.zoom, 1);
}

TEST_F(LayersTest, AZoomThatDoesNotChangeRewritesNothing) {
  Open("still", SmallPicture());
  SetZoom(0.5f);
  uint64_t cover = board().coverMesh->colorVersion();
  uint64_t highlight = board().highlightMesh->geometryVersion();
  hw->Frames(3);
  EXPECT_EQ(board().coverMesh->colorVersion(), cover);
  EXPECT_EQ(board().highlightMesh->geometryVersion(), highlight);
}

TEST_F(LayersTest, APaintRewritesFourColoursOfMainAndCoverAndClearsOneHighlightQuad) {
  Open("paint", SmallPicture());
  Board& b = board();
  const Tile& t = tile(3, 4);
  size_t q = static_cast<size_t>(t.index());
  const std::vector<Tile> highlighted = b.HighlightedTiles();
  auto highlightAt = std::lower_bound(highlighted.begin(), highlighted.end(), t,
                                      [](const Tile& l, const Tile& r) { return l.index() < r.index(); });
  ASSERT_NE(highlightAt, highlighted.end());
  size_t hq = static_cast<size_t>(highlightAt - highlighted.begin());
  size_t highlightQuads = highlighted.size();
  b.mainMesh->TakeDirtyColors();
  b.coverMesh->TakeDirtyColors();
  b.highlightMesh->TakeDirtyColors();
  uint64_t mainGeometry = b.mainMesh->geometryVersion();
  uint64_t highlightGeometry = b.highlightMesh->geometryVersion();

  TapTile(3, 4);

  ASSERT_TRUE(t.isPainted());
  Mesh::Range main = b.mainMesh->TakeDirtyColors(), cover = b.coverMesh->TakeDirtyColors();
  EXPECT_EQ(main.first, 4 * q);
  EXPECT_EQ(main.count, 4u);
  EXPECT_EQ(cover.first, 4 * q);
  EXPECT_EQ(cover.count, 4u);
  EXPECT_EQ(QuadColor(*b.mainMesh, q), t.color());
  EXPECT_EQ(QuadColor(*b.coverMesh, q), Color::Clear());
  EXPECT_EQ(b.mainMesh->geometryVersion(), mainGeometry);
  // The highlight keeps its quads: the painted tile's goes clear, nothing is rebuilt.
  Mesh::Range highlight = b.highlightMesh->TakeDirtyColors();
  EXPECT_EQ(highlight.first, 4 * hq);
  EXPECT_EQ(highlight.count, 4u);
  EXPECT_EQ(b.highlightMesh->geometryVersion(), highlightGeometry);
  EXPECT_EQ(b.highlightMesh->vertices().size(), highlightQuads * 4);
  EXPECT_EQ(QuadColor(*b.highlightMesh, hq), Color::Clear());
  EXPECT_EQ(b.HighlightedTiles().size(), highlightQuads - 1);
}

TEST_F(LayersTest, AShorterHighlightAfterALongerOneLeavesNoStrayTriangles) {
  Open("short", SmallPicture());
  Board& b = board();
  ASSERT_EQ(b.HighlightedTiles().size(), 56u);
  b.Highlight(2);
  EXPECT_EQ(b.HighlightedTiles().size(), 8u);
  EXPECT_EQ(b.highlightMesh->vertices().size(), 32u);
  EXPECT_EQ(b.highlightMesh->colors().size(), 32u);
  ASSERT_EQ(b.highlightMesh->indices().size(), 48u);
  for (uint32_t i : b.highlightMesh->indices()) EXPECT_LT(i, 32u);
  // Quads follow the list: the first is tile (7, 0), 0.95 of a tile.
  EXPECT_NEAR(b.highlightMesh->vertices()[0].x, 0.75f - 0.0475f, 1e-6f);
  EXPECT_NEAR(b.highlightMesh->vertices()[0].y, 0.05f - 0.0475f, 1e-6f);
  b.Highlight(99);
  EXPECT_TRUE(b.highlightMesh->vertices().empty());
  EXPECT_TRUE(b.highlightMesh->indices().empty());
}

TEST_F(LayersTest, ErrorLayerGrowsOnErrorsAndClearsTheQuadOfATileThatIsPaintedRight) {
  Open("errors", SmallPicture());
  Board& b = board();
  // Number 1 is selected: two taps on number 2's column are errors.
  TapTile(7, 0);
  TapTile(7, 1);
  ASSERT_EQ(b.ErrorTiles().size(), 2u);
  EXPECT_EQ(b.errorMesh->vertices().size(), 8u);
  EXPECT_EQ(b.errorMesh->indices().size(), 12u);
  Color selected = b.colors[0];
  EXPECT_EQ(QuadColor(*b.errorMesh, 0), (Color{selected.r, selected.g, selected.b, 0.0005f}));
  // The error quad is a full tile.
  EXPECT_NEAR(b.errorMesh->vertices()[0].x, 0.70f, 1e-6f);

  SelectNumber(2);
  uint64_t geometry = b.errorMesh->geometryVersion();
  TapTile(7, 0);
  ASSERT_TRUE(tile(7, 0).isPainted());
  EXPECT_EQ(b.ErrorTiles(), (std::vector<Tile>{tile(7, 1)}));
  EXPECT_EQ(b.errorMesh->geometryVersion(), geometry);
  EXPECT_EQ(QuadColor(*b.errorMesh, 0), Color::Clear());
  EXPECT_EQ(QuadColor(*b.errorMesh, 1).a, 0.0005f);

  // The next error rebuilds the layer from the list, without the painted tile.
  SelectNumber(1);
  TapTile(7, 2);
  EXPECT_EQ(b.ErrorTiles().size(), 2u);
  EXPECT_EQ(b.errorMesh->vertices().size(), 8u);
  EXPECT_NEAR(b.errorMesh->vertices()[0].y, 0.10f, 1e-6f);  // tile (7, 1) first now
}

TEST_F(LayersTest, NumbersAreDrawnForUnpaintedTilesInViewOnlyWhileShown) {
  Open("numbers", SmallPicture());
  TapTile(0, 0);
  DrawListBuilder builder;
  auto boardTexts = [&] {
    std::vector<std::string> texts;
    for (const DrawList& list : builder.Build(world()).lists)
      if (list.camera == screen.boardCam)
        for (const DrawTextRun& run : list.texts) texts.emplace_back(list.TextOf(run));
    return texts;
  };
  // An 8 x 8 picture's tiles are big enough for their numbers at every zoom.
  EXPECT_EQ(boardTexts().size(), 63u);
  SetZoom(1);
  auto texts = boardTexts();
  EXPECT_EQ(texts.size(), 63u);  // every tile but the painted one
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "2"), 8);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "1"), 55);
  // Panned so only part of the board is in view, only that part is drawn.
  screen.boardCam->orthographicSize = 0.2f;
  screen.boardCam->transform().SetPosition({0, 0, -10});
  EXPECT_LT(boardTexts().size(), 30u);
}

}  // namespace
}  // namespace tesserae::testing
