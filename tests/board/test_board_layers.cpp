// The four mesh layers: their geometry, their colours at each zoom, the number
// threshold, and what a paint rewrites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "board/board_layer.h"
#include "board/tile_pooler.h"
#include "engine/draw_list.h"
#include "engine/mip_texture.h"
#include "engine/player_prefs.h"
#include "engine/renderers.h"
#include "engine/texture_tiles.h"
#include "services/color_metrics.h"
#include "tests/board/board_fixture.h"
#include "tests/support/test_names.h"

namespace tesserae::testing {
namespace {

using LayersTest = BoardTest;

// 8 x 8, mostly a (number 1) with a column of b (number 2) at x = 7.
std::shared_ptr<Texture> LayersPicture(int size = 8) {
  auto t = MakeFilled(size, DefaultLegend().at('a'));
  for (int y = 0; y < size; ++y) t->SetPixel32(size - 1, y, DefaultLegend().at('b'));
  return t;
}

TEST_F(LayersTest, LayersAreNamedOrderedAndShareTheMaterial) {
  Open("layers", LayersPicture());
  Board& b = board();
  struct Layer {
    GameObject* object;
    BoardLayer* layer;
    const char* name;
    int order;
  };
  for (const Layer& l :
       {Layer{b.mainObject, b.mainLayer, "Main Tiles", 0}, Layer{b.coverObject, b.coverLayer, "Cover Tiles", 1},
        Layer{b.highlightObject, b.highlightLayer, "Highlight Tiles", 2},
        Layer{b.errorObject, b.errorLayer, "Error Tiles", 4}}) {
    ASSERT_NE(l.object, nullptr);
    EXPECT_EQ(l.object->name, l.name);
    EXPECT_EQ(l.object->parent(), b.gameObject());
    auto* r = l.object->GetComponent<BoardLayer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r, l.layer);
    EXPECT_EQ(r->sortingOrder, l.order) << l.name;
    EXPECT_EQ(r->material, b.material);
    // A texel a pixel; the error layer has none until its first error.
    EXPECT_EQ(r->texture.width(), l.layer == b.errorLayer ? 0 : 8) << l.name;
  }
  EXPECT_FLOAT_EQ(b.material->minVisibleAlpha, 0.01f);
  EXPECT_FLOAT_EQ(b.material->faintAlpha, 0.45f);
  // The board is centred on the world origin.
  EXPECT_EQ(b.transform().position(), (Vec3{-0.4f, -0.4f, 0}));
}

// The untextured quads of the board camera's list, as screen rects with their colour.
struct DrawnQuad {
  Rect rect;
  Color32 color;
};
std::vector<DrawnQuad> BoardQuads(const DrawFrame& frame, const Camera* camera, bool textured = false) {
  std::vector<DrawnQuad> quads;
  for (const DrawList& list : frame.lists) {
    if (list.camera != camera) continue;
    for (const DrawCommand& c : list.commands) {
      if (c.type != DrawCommand::Type::Triangles || (c.texture != nullptr) != textured) continue;
      for (uint32_t k = c.first; k + 6 <= c.first + c.count; k += 6) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (uint32_t j = 0; j < 6; ++j) {
          const Vec2 p = list.vertices[static_cast<size_t>(list.indices[k + j])].position;
          x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        quads.push_back({{x0, y0, x1 - x0, y1 - y0}, list.vertices[static_cast<size_t>(list.indices[k])].color});
      }
    }
  }
  return quads;
}

TEST_F(LayersTest, CloseUpEachTileIsAQuadOfItsOwnWithCoverAndHighlightInsetTo95Percent) {
  Open("quads", LayersPicture());
  Board& b = board();
  ASSERT_EQ(tile(2, 1).number(), 1);  // highlighted
  DrawListBuilder builder;
  const DrawFrame& frame = builder.Build(world());
  const float tilePx = Tile::size * builder.PixelsPerUnit();
  ASSERT_GE(tilePx, BoardLayer::kDetailPixels);
  const Vec2 centre = TileScreenPoint(2, 1);
  const Color32 back = Color32::From(b.backColor), gray = Color32::From(tile(2, 1).gray());
  const Color32 highlight = Color32::From(b.HighlightColorOf(tile(2, 1).index()));
  struct Expect {
    Color32 color;
    float coef;
  };
  for (Expect e : {Expect{back, 1.0f}, Expect{gray, 0.95f}, Expect{highlight, 0.95f}}) {
    int found = 0;
    for (const DrawnQuad& q : BoardQuads(frame, screen.boardCam)) {
      if (std::fabs(q.rect.center().x - centre.x) > 0.5f || std::fabs(q.rect.center().y - centre.y) > 0.5f) continue;
      if (!(q.color == e.color)) continue;
      ++found;
      // Edges on whole pixels, so the size is within a pixel of the tile's.
      EXPECT_NEAR(q.rect.width, tilePx * e.coef, 1.0f);
      EXPECT_NEAR(q.rect.height, tilePx * e.coef, 1.0f);
      EXPECT_EQ(q.rect.x, std::round(q.rect.x));
      EXPECT_EQ(q.rect.y, std::round(q.rect.y));
    }
    EXPECT_EQ(found, 1) << "colour " << int(e.color.r) << " coef " << e.coef;
  }
  // Main quads of neighbouring tiles share their edges exactly: no seam between them.
  std::vector<Rect> mains;
  for (const DrawnQuad& q : BoardQuads(frame, screen.boardCam))
    if (q.color == back) mains.push_back(q.rect);
  for (const Rect& a : mains)
    for (const Rect& b2 : mains)
      if (std::fabs(a.center().y - b2.center().y) < 1 && b2.center().x > a.center().x &&
          b2.center().x - a.center().x < tilePx * 1.5f) {
        EXPECT_EQ(b2.x, a.xMax());  // braces: the macro holds an if (-Wdangling-else)
      }
  // Every tile is in view: 64 main, 64 cover and 56 highlight quads, nothing textured.
  EXPECT_EQ(BoardQuads(frame, screen.boardCam).size(), 64u + 64u + 56u);
  EXPECT_TRUE(BoardQuads(frame, screen.boardCam, true).empty());
}

struct ZoomCase {
  int pictureSize;
  float zoom;
  bool numbersShown;
};

class ZoomColoursTest : public BoardTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomColoursTest, CoverHighlightAndNumbersFollowTheZoom) {
  const ZoomCase& c = GetParam();
  Open("zoom", LayersPicture(c.pictureSize));
  Board& b = board();
  TapTile(0, 0);  // one painted tile, to see that zoom leaves it alone
  ASSERT_TRUE(tile(0, 0).isPainted());
  SetZoom(c.zoom);

  EXPECT_FLOAT_EQ(b.zoom, c.zoom);
  float expectedSize = b.maxOrthographicSize + c.zoom * (b.minOrthographicSize - b.maxOrthographicSize);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, expectedSize);
  EXPECT_FLOAT_EQ(screen.fixedCam->orthographicSize, expectedSize);

  for (Tile t : b.NotPaintedTiles()) {
    ASSERT_TRUE(ColorNear(b.coverLayer->TileColor(t.index()), Color::Lerp(t.gray(), Color::White(), c.zoom)))
        << "tile " << t.index();
    ASSERT_EQ(t.NumberShown(), c.numbersShown)
        << "tile " << t.index() << ", camera " << screen.boardCam->orthographicSize;
  }
  EXPECT_EQ(b.coverLayer->TileColor(tile(0, 0).index()), Color::Clear());
  EXPECT_FALSE(tile(0, 0).NumberShown());
  // From afar the cover's texture keeps the plain grey and its quad fades with the zoom.
  EXPECT_EQ(b.coverLayer->texture.Get(1, 1), Color32::From(tile(1, 1).gray()));
  EXPECT_FLOAT_EQ(b.coverLayer->TextureTint().a, 1 - c.zoom);

  // The highlight stands out from each tile's own unpainted look at this zoom.
  std::vector<Tile> highlighted = b.HighlightedTiles();
  ASSERT_EQ(highlighted.size(), static_cast<size_t>(b.numTiles.at(1)));
  size_t shown = 0;
  for (Tile t : b.tiles()) {
    Color k = b.highlightLayer->TileColor(t.index());
    if (k == Color::Clear()) continue;
    ++shown;
    ASSERT_EQ(t.number(), 1);
    Color cover = Color::Lerp(t.gray(), Color::White(), c.zoom);
    ASSERT_GE(ColorMetrics::ContrastRatio(k, cover), 1.5f) << "tile " << t.index();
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
  Open("sweep", LayersPicture(32));
  Board& b = board();
  EXPECT_FLOAT_EQ(b.zoom, 0);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.maxOrthographicSize);
  SetZoom(0.5f);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, (b.maxOrthographicSize + b.minOrthographicSize) / 2);
  SetZoom(1);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.minOrthographicSize);
  EXPECT_FLOAT_EQ(b.zoom, 1);
}

TEST_F(LayersTest, AZoomRewritesNoTexelAndAFrameWithoutChangeKeepsItsList) {
  Open("still", LayersPicture());
  const uint64_t cover = board().coverLayer->texture.level(0)->version();
  const uint64_t highlight = board().highlightLayer->texture.level(0)->version();
  SetZoom(0.5f);
  hw->Frames(3);
  EXPECT_EQ(board().coverLayer->texture.level(0)->version(), cover);
  EXPECT_EQ(board().highlightLayer->texture.level(0)->version(), highlight);

  DrawListBuilder builder;
  builder.Build(world());
  builder.Build(world());
  const size_t reused = builder.stats().listsReused;
  EXPECT_EQ(reused, 1u);  // the board camera's pass; canvases are always built
  EXPECT_EQ(builder.stats().quadsConsidered, 0u);
  ASSERT_EQ(GameState::selectedNumber, 1);
  tile(3, 3).Paint();
  ASSERT_TRUE(tile(3, 3).isPainted());
  builder.Build(world());
  EXPECT_EQ(builder.stats().listsReused, reused - 1);  // a paint shows in the close-up quads
}

TEST_F(LayersTest, APaintRewritesOneTexelOfMainCoverAndHighlight) {
  Open("paint", LayersPicture());
  Board& b = board();
  const Tile t = tile(3, 4);
  const size_t highlighted = b.HighlightedTiles().size();
  for (BoardLayer* l : {b.mainLayer, b.coverLayer, b.highlightLayer, b.errorLayer})
    for (int k = 0; k < l->texture.levelCount(); ++k) l->texture.level(k)->MarkClean();
  ASSERT_EQ(b.highlightLayer->texture.Get(3, 4).a, 255);
  ASSERT_EQ(b.highlightLayer->mask.Get(3, 4), (Color32{255, 255, 255, 255}));

  TapTile(3, 4);

  ASSERT_TRUE(t.isPainted());
  const Texture::Region one{3, 4, 1, 1};
  for (BoardLayer* l : {b.mainLayer, b.coverLayer, b.highlightLayer}) {
    const Texture::Region r = l->texture.level(0)->dirtyRegion();
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{one.x, one.y, 1, 1}));
    // One texel a level above it, at most.
    for (int k = 1; k < l->texture.levelCount(); ++k) EXPECT_LE(l->texture.level(k)->dirtyRegion().width, 1);
  }
  EXPECT_EQ(b.errorLayer->texture.levelCount(), 0);  // no error, so no texels to rewrite
  EXPECT_EQ(b.mainLayer->texture.Get(3, 4), Color32::From(t.color()));
  EXPECT_EQ(b.coverLayer->texture.Get(3, 4), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(b.highlightLayer->texture.Get(3, 4), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(b.highlightLayer->mask.Get(3, 4), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(b.highlightLayer->texture.Get(3, 5).a, 255);
  EXPECT_EQ(b.mainLayer->TileColor(t.index()), t.color());
  EXPECT_EQ(b.coverLayer->TileColor(t.index()), Color::Clear());
  EXPECT_EQ(b.highlightLayer->TileColor(t.index()), Color::Clear());
  EXPECT_EQ(b.HighlightedTiles().size(), highlighted - 1);
}

// Every level of every layer's textures as the layer's own Texel rule makes them, tile
// by tile: what an open's scan must have written.
void ExpectLayersAsTheirTexels(Board& b, const std::string& when) {
  const TileModel& m = b.model();
  for (BoardLayer* l : {b.mainLayer, b.coverLayer, b.highlightLayer, b.errorLayer}) {
    MipTexture texels, mask;
    std::vector<Color32>& px = texels.Begin(m.size, m.size);
    std::vector<Color32>& mk = mask.Begin(m.size, m.size);
    for (size_t i = 0; i < m.count; ++i) {
      const size_t at = static_cast<size_t>(m.Y(i)) * m.size + m.X(i);
      px[at] = l->Texel(static_cast<int>(i));
      mk[at] = px[at].a != 0 ? Color32{255, 255, 255, 255} : Color32{};
    }
    texels.BuildLevels();
    mask.BuildLevels();
    if (l->kind == BoardLayer::Kind::Error && l->texture.levelCount() == 0) {
      // Kept without texels while every one would be clear.
      for (const Color32& c : px) EXPECT_EQ(c.a, 0) << when;
      continue;
    }
    ASSERT_EQ(l->texture.levelCount(), texels.levelCount());
    for (int k = 0; k < texels.levelCount(); ++k) {
      EXPECT_EQ(l->texture.level(k)->GetPixels32(), texels.level(k)->GetPixels32())
          << when << ": layer " << static_cast<int>(l->kind) << ", level " << k;
      if (l->kind == BoardLayer::Kind::Highlight) {
        EXPECT_EQ(l->mask.level(k)->GetPixels32(), mask.level(k)->GetPixels32()) << when << ": mask, level " << k;
      }
    }
  }
}

TEST_F(LayersTest, AnOpenWritesEveryLayerAsItsTexelsSayWithProgressGapsAndAnotherHighlight) {
  // Odd-sized, with transparent, white and half-transparent pixels, a grey image of its
  // own; a third of the tiles restored painted.
  std::vector<std::string> rows;
  const std::string kinds = "abcd.Wh";
  for (int y = 0; y < 13; ++y) {
    std::string row;
    for (int x = 0; x < 13; ++x) row += kinds[static_cast<size_t>((x * 7 + y * 3 + x * y) % 7)];
    rows.push_back(row);
  }
  auto color = MakePicture(rows);
  auto gray = MakeGray(*color);
  for (int x = 0; x < 13; ++x) gray->SetPixel32(x, 5, {90, 90, 90, 200});
  Start();
  std::string progress;
  for (int i = 0; i < 200; ++i) progress += i % 3 == 0 ? '1' : '0';
  PlayerPrefs::SetString("item_status_gaps", "painting");
  PlayerPrefs::SetString("game_progress_gaps", progress);
  Open("gaps", color, gray);
  ASSERT_EQ(board().HighlightedNumber(), 1);
  ExpectLayersAsTheirTexels(board(), "some painted");

  // Again into the same textures, with every tile of number 1 painted: the highlight
  // opens on number 2.
  const TileModel& m = board().model();
  for (size_t i = 0; i < m.count; ++i) progress[i] = m.number[i] == 1 ? '1' : '0';
  Leave();
  PlayerPrefs::SetString("game_progress_gaps", progress);
  Open("gaps", color, gray);
  ASSERT_EQ(board().HighlightedNumber(), 2);
  ExpectLayersAsTheirTexels(board(), "number 1 painted");
}

// The highlighted texels, as (x, y).
std::vector<std::pair<int, int>> Lit(const BoardLayer& layer) {
  std::vector<std::pair<int, int>> lit;
  for (int x = 0; x < layer.texture.width(); ++x)
    for (int y = 0; y < layer.texture.height(); ++y)
      if (layer.texture.Get(x, y).a != 0) lit.push_back({x, y});
  return lit;
}

// Every level of a texture, level 0 first.
std::vector<std::vector<Color32>> Levels(const MipTexture& t) {
  std::vector<std::vector<Color32>> all;
  for (int k = 0; k < t.levelCount(); ++k) all.push_back(t.level(k)->GetPixels32());
  return all;
}

TEST_F(LayersTest, AnotherHighlightLightsOnlyThatNumbersUnpaintedTiles) {
  Open("short", LayersPicture());
  Board& b = board();
  ASSERT_EQ(b.HighlightedTiles().size(), 56u);
  EXPECT_EQ(Lit(*b.highlightLayer).size(), 56u);
  TapTile(7, 3);  // number 1 is selected: an error, which does not unlight anything
  b.Highlight(2);
  EXPECT_EQ(b.HighlightedTiles().size(), 8u);
  std::vector<std::pair<int, int>> column;
  for (int y = 0; y < 8; ++y) column.push_back({7, y});
  EXPECT_EQ(Lit(*b.highlightLayer), column);
  // The top level is the area average: 8 of 64 texels lit.
  const auto& top = b.highlightLayer->texture.level(b.highlightLayer->texture.levelCount() - 1);
  EXPECT_EQ(top->width(), 1);
  EXPECT_EQ(top->GetPixel32(0, 0).a, 32);
  b.Highlight(99);
  EXPECT_EQ(b.HighlightedNumber(), 0);
  EXPECT_TRUE(Lit(*b.highlightLayer).empty());
  EXPECT_EQ(top->GetPixel32(0, 0).a, 0);
}

TEST_F(LayersTest, AHighlightMovedOverManyTilesLeavesItsLevelsAsARebuildWould) {
  // Some pixels no tile (a transparent corner), tiles of every number painted, more
  // than one 64-pixel block a side, and highlights moving over most of the picture
  // and over a small share of it.
  const int size = 150;
  auto picture = MakeFilled(size, DefaultLegend().at('a'));
  for (int y = 0; y < size; ++y) picture->SetPixel32(size - 1 - y % 3, y, DefaultLegend().at('b'));
  for (int x = 0; x < size - 3; ++x)
    for (int y = 0; y < size; ++y)
      if ((x * 7 + y * 3) % 20 == 0) picture->SetPixel32(x, y, DefaultLegend().at('c'));
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y) picture->SetPixel32(x, y, DefaultLegend().at('.'));
  Open("moved", picture);
  Board& b = board();
  for (int x = 10; x < size; x += 7)
    for (int y = 10; y < size; y += 3) b.PaintTile(tile(x, y).index());
  for (int y = 0; y < size; y += 4) b.PaintTile(tile(size - 1 - y % 3, y).index());
  BoardLayer& l = *b.highlightLayer;
  for (int number : {2, 3, 1}) {
    b.Highlight(number);
    ASSERT_EQ(b.HighlightedNumber(), number);
    const auto texture = Levels(l.texture), mask = Levels(l.mask);
    l.Rebuild();
    EXPECT_EQ(texture, Levels(l.texture)) << "number " << number;
    EXPECT_EQ(mask, Levels(l.mask)) << "number " << number;
  }
}

TEST_F(LayersTest, ThePaintThatFinishesANumberMovesTheHighlightOverTheNextFramesAsARebuildWould) {
  // Big enough that the move takes several frames' bands, an odd size, a number of
  // one tile whose paint finishes it at once, and a paint of the next number during
  // the move.
  const int size = 300;
  auto picture = MakeFilled(size, DefaultLegend().at('a'));
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y)
      if ((x * 7 + y * 3) % 11 == 0) picture->SetPixel32(x, y, DefaultLegend().at('b'));
  Open("finished", picture);
  Board& b = board();
  BoardLayer& l = *b.highlightLayer;
  ASSERT_EQ(b.HighlightedNumber(), 1);
  std::vector<int32_t> rest(b.model().TilesOfBegin(1), b.model().TilesOfEnd(1));
  const int32_t last = rest.back();
  rest.pop_back();
  b.PaintTiles(rest);
  b.PaintTile(last);
  ASSERT_EQ(b.HighlightedNumber(), 2);
  ASSERT_TRUE(b.HighlightMoving());
  hw->Frames(1);
  const int32_t next = *b.model().TilesOfBegin(2);
  b.PaintTile(next);
  int frames = 1;
  while (b.HighlightMoving() && frames < 100) {
    hw->Frames(1);
    ++frames;
  }
  EXPECT_FALSE(b.HighlightMoving());
  EXPECT_GT(frames, 2);
  const auto texture = Levels(l.texture), mask = Levels(l.mask);
  l.Rebuild();
  EXPECT_EQ(texture, Levels(l.texture));
  EXPECT_EQ(mask, Levels(l.mask));
}

TEST_F(LayersTest, ErrorLayerTintsErrorsFaintlyAndClearsATileThatIsPaintedRight) {
  Open("errors", LayersPicture());
  Board& b = board();
  // Number 1 is selected: two taps on number 2's column are errors.
  TapTile(7, 0);
  TapTile(7, 1);
  ASSERT_EQ(b.ErrorTiles().size(), 2u);
  Color selected = b.colors[0];
  const Color32 tint = Color32::From({selected.r, selected.g, selected.b, 0.45f});  // the material's faint alpha
  EXPECT_EQ(Lit(*b.errorLayer), (std::vector<std::pair<int, int>>{{7, 0}, {7, 1}}));
  EXPECT_EQ(b.errorLayer->texture.Get(7, 0), tint);
  EXPECT_EQ(b.errorLayer->TileColor(tile(7, 0).index()), (Color{selected.r, selected.g, selected.b, 0.0005f}));
  // The layer had no texels before its first error; then every level, as a rebuild has them.
  const auto levels = Levels(b.errorLayer->texture);
  b.errorLayer->Rebuild();
  EXPECT_EQ(levels, Levels(b.errorLayer->texture));

  SelectNumber(2);
  TapTile(7, 0);
  ASSERT_TRUE(tile(7, 0).isPainted());
  EXPECT_EQ(b.ErrorTiles(), (std::vector<Tile>{tile(7, 1)}));
  EXPECT_EQ(Lit(*b.errorLayer), (std::vector<std::pair<int, int>>{{7, 1}}));
  EXPECT_EQ(b.errorLayer->TileColor(tile(7, 0).index()), Color::Clear());

  SelectNumber(1);
  TapTile(7, 2);
  EXPECT_EQ(b.ErrorTiles(), (std::vector<Tile>{tile(7, 1), tile(7, 2)}));
  EXPECT_EQ(Lit(*b.errorLayer), (std::vector<std::pair<int, int>>{{7, 1}, {7, 2}}));
}

// A near-white paint over a tile shows at the game's 45 % over a grey or white square,
// which hardly differs from it; the ring round the error is what keeps it in sight,
// against unpainted and highlighted neighbours alike, close up and from afar.
TEST_F(LayersTest, AnErrorIsRingedInAColourThatStandsOutFromTheTilesRoundItAtBothZoomEnds) {
  struct Case {
    int size;
    float zoom;
    float away;  // camera size over the whole-picture one
  };
  for (Case c : {Case{8, 0, 1}, Case{8, 1, 1}, Case{256, 0, 1}, Case{256, 0, 2}}) {
    SCOPED_TRACE(std::to_string(c.size) + " zoom " + std::to_string(c.zoom) + " away " + std::to_string(c.away));
    auto picture = MakeFilled(c.size, DefaultLegend().at('n'));
    for (int y = 0; y < c.size; ++y) picture->SetPixel32(7, y, DefaultLegend().at('d'));
    Open("ringed", picture);
    Board& b = board();
    SelectNumber(tile(0, 0).number());
    TapTile(7, 3);
    ASSERT_EQ(b.ErrorCount(), 1u);
    SetZoom(c.zoom);
    screen.boardCam->orthographicSize *= c.away;
    DrawListBuilder builder;
    const DrawFrame& frame = builder.Build(world());
    const float tilePx = Tile::size * builder.PixelsPerUnit();

    const Color ring = b.errorLayer->ErrorMarkColor(tile(7, 3).index());
    std::vector<Rect> sides;
    for (const DrawnQuad& q : BoardQuads(frame, screen.boardCam))
      if (q.color == Color32::From(ring)) sides.push_back(q.rect);
    ASSERT_EQ(sides.size(), 4u);
    Rect outer = sides[0];
    for (const Rect& r : sides) {
      const float x0 = std::min(outer.x, r.x), y0 = std::min(outer.y, r.y);
      outer = {x0, y0, std::max(outer.xMax(), r.xMax()) - x0, std::max(outer.yMax(), r.yMax()) - y0};
    }
    const Vec2 centre = TileScreenPoint(7, 3);
    EXPECT_NEAR(outer.center().x, centre.x, 1.0f);
    EXPECT_NEAR(outer.center().y, centre.y, 1.0f);
    EXPECT_GE(outer.width, BoardLayer::kErrorMarkPixels - 1);
    if (tilePx >= BoardLayer::kDetailPixels) {
      // Inside the tile, and clear of its middle, which keeps the 45 % tint.
      EXPECT_LE(outer.width, tilePx + 1);
      for (const Rect& r : sides) EXPECT_LE(std::min(r.width, r.height), tilePx * 0.2f + 1);
    }

    auto look = [&](int x, int y) {
      const int i = tile(x, y).index();
      Color h = b.highlightLayer->TileColor(i);
      Color l = h.a > 0 ? h : b.coverLayer->TileColor(i);
      l.a = 1;
      return l;
    };
    ASSERT_GT(b.highlightLayer->TileColor(tile(6, 3).index()).a, 0);  // a highlighted neighbour
    ASSERT_EQ(b.highlightLayer->TileColor(tile(7, 2).index()).a, 0);  // an unpainted one
    Color selected = b.ColorOfNumber(tile(0, 0).number());
    Color tinted = Color::Lerp(look(7, 3), selected, 0.45f);
    EXPECT_LT(ColorMetrics::ContrastRatio(tinted, look(7, 3)), 1.5f);  // why the ring is there
    for (auto [x, y] : {std::pair{7, 3}, {6, 3}, {7, 2}, {7, 4}})
      EXPECT_GE(ColorMetrics::ContrastRatio(ring, look(x, y)), 1.5f) << x << "," << y;
  }
}

TEST_F(LayersTest, ABigPictureFromAfarIsOneTexturedQuadALayerAtTheLevelThatFits) {
  const int size = 512;
  auto picture = MakeFilled(size, DefaultLegend().at('a'));
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y)
      if ((x * 7 + y * 3) % 5 == 0) picture->SetPixel32(x, y, DefaultLegend().at('b'));
  Open("big", picture);
  Board& b = board();
  TapTile(0, 0);  // a paint, so main has a colour to show
  // Whole picture, then four times as far: level 0, then a level of bigger texels.
  for (float away : {1.0f, 4.0f}) {
    screen.boardCam->orthographicSize = b.maxOrthographicSize * away;
    DrawListBuilder builder;
    const DrawFrame& frame = builder.Build(world());
    const float tilePx = Tile::size * builder.PixelsPerUnit();
    ASSERT_LT(tilePx, BoardLayer::kDetailPixels);
    EXPECT_TRUE(BoardQuads(frame, screen.boardCam).empty());
    const std::vector<DrawnQuad> quads = BoardQuads(frame, screen.boardCam, true);
    // Main, cover and highlight (its close-up mask, then its whole-picture tints); the
    // error layer has nothing to show.
    ASSERT_EQ(quads.size(), 4u);
    const int level = MipTexture::LevelFor(tilePx, b.mainLayer->texture.levelCount());
    EXPECT_EQ(level, away == 1 ? 0 : 1) << tilePx;
    std::vector<const Texture*> sampled;
    for (const DrawList& list : frame.lists)
      if (list.camera == screen.boardCam)
        for (const DrawCommand& c : list.commands) sampled.push_back(c.texture);
    ASSERT_EQ(sampled.size(), 4u);
    EXPECT_EQ(sampled[0], b.mainLayer->texture.level(level).get());
    EXPECT_EQ(sampled[1], b.coverLayer->texture.level(level).get());
    EXPECT_EQ(sampled[2], b.highlightLayer->mask.level(level).get());
    EXPECT_EQ(sampled[3], b.highlightLayer->texture.level(level).get());
    for (const Texture* t : sampled) EXPECT_EQ(t->filterMode, FilterMode::Point);
    // The quad is the board's edge in pixels.
    EXPECT_NEAR(quads[0].rect.width, size * tilePx, 1.0f);
    // A frame's cost does not grow with the tiles.
    EXPECT_LE(builder.stats().quadsDrawn, 40u);
  }
}

// Close up on a picture over 512² tiles, level 0 of each layer goes as the tiles
// of it in view (with level 1 as their stand-in), not as a whole texture a renderer
// would hold, and a view that moves brings its own tiles.
TEST_F(LayersTest, ABigPictureCloseUpDrawsLevelZeroAsTheTilesInView) {
  const int size = 513;  // just over the tiled size; the last tile of a row one wide
  auto picture = MakeFilled(size, DefaultLegend().at('a'));
  for (int x = 0; x < size; x += 3) picture->SetPixel32(x, x, DefaultLegend().at('b'));
  Open("tiled", picture);
  Board& b = board();
  DrawListBuilder builder;
  builder.Build(world());
  const float wholePx = Tile::size * builder.PixelsPerUnit();
  screen.boardCam->orthographicSize = b.maxOrthographicSize * wholePx / 8;  // 8 pixels a tile
  const Vec3 o = b.transform().position();
  const int T = TextureTiles::kTileTexels;
  auto expectTilesInView = [&](const char* when) {
    SCOPED_TRACE(when);
    const DrawFrame& frame = builder.Build(world());
    ASSERT_EQ(MipTexture::LevelFor(Tile::size * builder.PixelsPerUnit(), b.mainLayer->texture.levelCount()), 0);
    // The tiles that hold the texels in view.
    const Rect view = screen.boardCam->ViewRect();
    auto tileOf = [&](float world, float origin) {
      return std::clamp(static_cast<int>(std::floor((world - origin) / Tile::size)), 0, size - 1) / T;
    };
    std::vector<std::pair<int, int>> want;
    for (int ty = tileOf(view.y, o.y); ty <= tileOf(view.yMax(), o.y); ++ty)
      for (int tx = tileOf(view.x, o.x); tx <= tileOf(view.xMax(), o.x); ++tx) want.push_back({tx * T, ty * T});
    ASSERT_LT(want.size(), 16u);
    const MipTexture* textures[] = {&b.mainLayer->texture, &b.coverLayer->texture, &b.highlightLayer->mask,
                                    &b.highlightLayer->texture};
    for (const MipTexture* t : textures) {
      std::vector<std::pair<int, int>> drawn;
      for (const DrawList& list : frame.lists)
        if (list.camera == screen.boardCam)
          for (const DrawCommand& c : list.commands)
            if (c.texture == t->level(0).get()) {
              drawn.push_back({c.part.x, c.part.y});
              EXPECT_EQ(c.part.width, std::min(T, size - c.part.x));
              EXPECT_EQ(c.standIn, t->level(1).get());
              EXPECT_EQ(c.standInShift, 1);
            }
      EXPECT_EQ(drawn, want);
    }
  };
  expectTilesInView("open");
  Transform& cam = screen.boardCam->transform();
  for (Vec2 to : {Vec2{o.x + 0.5f, o.y + 0.5f}, Vec2{o.x + size * Tile::size, o.y + size * Tile::size / 2}}) {
    cam.SetPosition({to.x, to.y, cam.position().z});
    expectTilesInView("moved");
  }
}

TEST_F(LayersTest, NumbersAreDrawnForUnpaintedTilesInViewOnlyWhileShown) {
  Open("numbers", LayersPicture());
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
