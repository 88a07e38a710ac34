// The painting board: model and controller of the painting screen. Each time its
// object becomes active it turns GameState's picture pair into tiles (one a
// paintable pixel), a palette and four mesh layers, restores saved progress and sets
// the camera limits; then it paints, saves and completes the picture.
//
// Tiles live in the TilePooler's block; the lists below point into it. The pointer
// reaches a tile through a grid look-up (the board is the world pointer target), and
// a paint rewrites only the four colour entries of each layer it touches.
// It draws the tile numbers itself, for the tiles in view only.
// Cost: about 155 bytes a tile for the model (tile, grid cell, list entries, progress
// digit, zoom copies), plus 136 bytes a tile for each of the main and cover meshes.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/bottom_info.h"
#include "board/tile.h"
#include "engine/component.h"
#include "engine/draw_source.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class BottomButtons;
class Camera;
class GameObject;
class MainCamera;
class Mesh;
struct Material;
class Slider;
class Texture;
class TilePooler;
class Transform;

class Board : public Component, public IWorldPointerTarget, public IDrawSource {
 public:
  Board();
  ~Board() override;

  static Board* instance;

  // The picture (GameState's sprites' textures), read pixel by pixel.
  std::shared_ptr<Texture> colorImage;
  std::shared_ptr<Texture> grayImage;
  // Scene references and settings.
  std::shared_ptr<Material> material;  // all four layers
  Color backColor{0.80f, 0.80f, 0.82f, 1};
  Camera* boardCam = nullptr;
  Camera* fixedCam = nullptr;
  Slider* slider = nullptr;
  BottomButtons* bottomButtons = nullptr;
  GameObject* eventHandler = nullptr;  // the drag surface
  MainCamera* mainCam = nullptr;
  TilePooler* tilePooler = nullptr;
  GameObject* completeArt = nullptr;  // with a SpriteRenderer
  Transform* mainCanvasTr = nullptr;
  Transform* topTr = nullptr;
  // Camera clamp limits, world units.
  float minX = 0, maxX = 0, minY = 0, maxY = 0;

  std::vector<Tile*> tiles;             // by index
  std::map<int, int> numTiles;          // number -> unpainted tiles of it
  int size = 0;                         // picture edge, pixels
  float boardSize = 0;                  // picture edge, world units
  float markedOrthographicSize = 2.6f;  // numbers show only below this camera size
  float minOrthographicSize = 0.8f;     // closest zoom
  float maxOrthographicSize = 0;        // whole picture, computed on load
  bool hasTilePainted = false;          // a correct paint since enabling
  std::string progressPrefKey;
  std::string itemStatusPrefKey;
  std::vector<Color> colors;  // entry k - 1 is number k's colour
  GameObject* mainObject = nullptr;
  GameObject* coverObject = nullptr;
  GameObject* highlightObject = nullptr;
  GameObject* errorObject = nullptr;
  std::shared_ptr<Mesh> mainMesh, coverMesh, highlightMesh, errorMesh;
  std::vector<Tile*> paintedTiles;
  std::vector<Tile*> notPaintedTiles;  // in index order
  std::vector<Tile*> beingHighlights;  // unpainted tiles of the selected number, index order
  std::vector<Tile*> errorTiles;
  std::vector<int> tileStatus;  // by index: 0 not painted, 1 painted (may run longer than tiles)
  std::vector<std::string> myWorkItem;
  bool isGameComplete = false;
  bool vibrationEnabled = false;
  float zoom = -1;  // 0 whole picture .. 1 closest; -1 right after enabling
  float lastVibrateTime = -2147483648.0f;

  static constexpr float mainTileSizeCoef = 1.0f;
  static constexpr float coverTileSizeCoef = 0.95f;
  static constexpr float grayLighten = 0.3f;
  static constexpr float vibrateInterval = 0.2f;
  static constexpr float numberZoomThreshold = 0.15f;
  static constexpr float completeZoomSeconds = 0.3f;
  static constexpr float winSoundDelay = 0.15f;

  // Loading (run on every activation; also called directly to restart a picture).
  void RunEnablingRoutine();
  void LoadUncompleteGame();
  BottomInfo GetBottomInfo() const;
  void AddUnpaintedTile(const Tile& tile);
  std::vector<int> GetCompletePainting() const;
  // Smallest number with unpainted tiles left, or -1 when every number is done.
  int GetSelectedNumber() const;
  // Tears the board down: tiles back to the pool, palette emptied, layers destroyed.
  void ResetVariables();

  // Layers.
  GameObject* CreateMesh(float tileSizeCoef);
  GameObject* CreateMeshObject();
  void DoPaintTile(Mesh& mesh, int index, Color color);
  void UpdateErrorMesh();
  void UpdateHighlightMesh();
  void UpdateNotPaintedTiles();
  void ZoomUpdate();

  // Painting.
  void PaintTile(Tile* tile);
  void PaintErrorTile(Tile* tile);
  void VibrateOnError();
  void Highlight(int number);
  void UnHighlight(Tile* tile);
  void CompletePainting(int index);
  // The completion zoom-out tween's callback.
  void OnUpdateValue(float value);

  // Progress.
  void SaveProgress();
  void DeleteProgress();
  void UpdateMywork();
  void SavePaintingImage();
  void LoadCompleteGame();

  // The tile of pixel (x, y) (row 0 at the bottom), or null.
  Tile* TileAt(int x, int y) const;
  // A tile that went down and may turn into a hold: its per-frame check runs.
  void AddHoldingTile(Tile* tile);
  const std::vector<Tile*>& holdingTiles() const { return holding_; }
  // Memory the model holds for the open picture: the pool's tiles, the look-up grid,
  // the lists, the progress digits and the compact copies (not the meshes), in bytes.
  size_t ModelBytes() const;
  // Highlight fraction for the current zoom: 0 up to zoom 0.3, 1 at zoom 1.
  float HighlightFraction() const;
  Color HighlightColor() const;

  // IWorldPointerTarget: cells are tile indices.
  const Camera* PointerCamera() const override { return boardCam; }
  int HitTest(Vec2 worldPoint) const override;
  void OnWorldPointerDown(int cell) override;
  void OnWorldPointerOver(int cell) override;
  void OnWorldPointerUpAsButton(int cell) override;

  // IDrawSource: the numbers of the unpainted tiles in view, while they are shown.
  int DrawSortingOrder() const override;
  void AppendDraw(DrawListBuilder& builder, const Camera& camera, Rect worldView) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnApplicationPause(bool pause) override;

 private:
  // Canvas-unit figures of the free area between the top bar and the palette.
  struct FreeArea {
    float W, H, T, P, A, D;
  };
  FreeArea ComputeFreeArea(const BottomInfo& info) const;
  float ComputeMaxOrthographicSize(const FreeArea& f) const;
  void LoadPalette();
  // The cover colours of the unpainted tiles for the zoom, and their numbers' renderer
  // when `showNumbers` is given.
  void RecolourNotPainted(const bool* showNumbers);
  // UpdateHighlightMesh for a new zoom: a recolour when no quad was cleared since.
  void RecolourHighlight();
  void ClearQuad(Mesh& mesh, const std::vector<Tile*>& quads, Tile* tile, bool sorted);
  void RebuildLayer(Mesh& mesh, const std::vector<Tile*>& source, float coef, bool highlight);
  void ApplyZoomFollow();
  void RunHoldingChecks();
  Tile* TileOfCell(int cell) const;

  std::vector<int32_t> grid_;          // column-major (x * size + y): tile index or -1
  std::vector<Tile*> highlightQuads_;  // the tiles the highlight mesh was last built from
  std::vector<Tile*> errorQuads_;      // the same for the error mesh
  std::vector<Tile*> holding_;
  std::vector<uint8_t> unpainted_;                   // by index: 1 while the tile is in notPaintedTiles
  std::vector<Color> coverGray_;                     // by index: the tile's gray, for the zoom recolour
  std::vector<std::vector<int32_t>> tilesOfNumber_;  // by number: its tiles' indices, ascending
  bool loaded_ = false;                              // tiles or layers of a load are out
  bool numbersShown_ = false;                        // as of the last ZoomUpdate
  bool numbersApplied_ = false;                      // every unpainted tile has numbersShown_ as its switch
  float coverZoom_ = -1;                             // the zoom the unpainted cover colours show; -1 unknown
  bool registered_ = false;
};

}  // namespace tesserae
